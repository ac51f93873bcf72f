"""serial-monitor.exe under Wine where no OpenGL 3.0 context can be had: a message box
tells why, standard error has the same line, and the exit status is 1 once the box is
dismissed. Runs inside a private mount namespace (wine_sandbox.py keeps Wine off the
machine's serial devices).
"""

import contextlib
import os
import subprocess
import tempfile
import unittest

from testkit import x_display
from testkit import wine_sandbox

PROGRAM = os.environ["SERIAL_MONITOR_EXE"]
PROBE = os.environ["MESSAGE_BOX_PROBE_EXE"]
CONSOLE_HOST = os.environ["CONSOLE_HOST_EXE"]
PREFIX = os.environ["WINE_PREFIX_DIR"]
WAIT_SECONDS = 60
LINE_START = "Serial Monitor needs OpenGL 3.0 or later and could not open its window: WGL: "
NO_GLX = ["-extension", "GLX"]


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


@contextlib.contextmanager
def wine_on_display(server_args, **environment):
    """The environment of Wine programs on a new display; the sandbox lasts as long."""
    # X first: the server keeps what it opened of the machine's /dev.
    with x_display.VirtualDisplay(extra_args=server_args) as display, \
            wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)) as sandbox:
        yield sandbox, dict(sandbox.env, DISPLAY=display.name, **environment)


class WineStartupFailureTest(unittest.TestCase):
    def start_without_opengl_3(self, server_args, environment):
        """(status, standard output, standard error, box text, the probe's status)."""
        with wine_on_display(server_args, **environment) as (sandbox, env), tempfile.TemporaryDirectory() as work:
            # Files, not pipes: Wine's services, which the first process starts, keep
            # what they inherit open until the wineserver ends.
            paths = [os.path.join(work, name) for name in ("out", "err", "box")]
            with open(paths[0], "wb") as out, open(paths[1], "wb") as err, open(paths[2], "wb") as box:
                program = subprocess.Popen(sandbox.command(PROGRAM), env=env, stdin=subprocess.DEVNULL,
                                           stdout=out, stderr=err)
                try:
                    probe = subprocess.run(sandbox.command(PROBE, "Serial Monitor"), env=env,
                                           stdin=subprocess.DEVNULL, stdout=box, timeout=WAIT_SECONDS)
                    status = program.wait(WAIT_SECONDS)
                finally:
                    if program.poll() is None:
                        program.kill()
                        program.wait()
            out, err, box = (read_file(path) for path in paths)
        return status, out, err, box.decode(), probe.returncode

    def test_the_box_and_the_line_give_glfws_reason(self):
        cases = (("a display without GLX", NO_GLX, {}),
                 ("Mesa capped at OpenGL 2.1", [], {"MESA_GL_VERSION_OVERRIDE": "2.1"}))
        for what, server_args, environment in cases:
            with self.subTest(what):
                status, out, err, box, found = self.start_without_opengl_3(server_args, environment)
                self.assertEqual(found, 0, "no message box appeared")
                self.assertTrue(box.startswith(LINE_START), box)
                self.assertGreater(len(box), len(LINE_START), "GLFW's reason")
                self.assertEqual((status, out, err), (1, b"", box.encode() + b"\r\n"))

    def test_started_from_a_console_the_line_shows_there(self):
        with wine_on_display(NO_GLX) as (sandbox, env), tempfile.TemporaryFile() as report:
            # console-host closes the box once the line is in its console.
            subprocess.run(sandbox.command(CONSOLE_HOST, LINE_START, PROGRAM), env=env,
                           stdin=subprocess.DEVNULL, stdout=report, check=True, timeout=WAIT_SECONDS)
            report.seek(0)
            status, *lines = report.read().decode().splitlines()
        shown = [line for line in lines if line]
        self.assertEqual(int(status), 1)
        self.assertEqual(len(shown), 1, shown)
        self.assertTrue(shown[0].startswith(LINE_START), shown)


if __name__ == "__main__":
    unittest.main()
