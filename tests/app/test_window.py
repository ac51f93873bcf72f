"""The real program under Xvfb: its one fixed window, its frames and its exit."""

import os
import re
import subprocess
import tempfile
import unittest

from testkit import x_display
from testkit.processes import end_process, start_child

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

CLEAR_RGB = (0.45, 0.55, 0.60)
# The monitor window covers the whole client area with the dark style's translucent
# background, so what shows is that background over the clear colour.
WINDOW_BG = (0.06, 0.06, 0.06, 0.94)


def over_clear(layer):
    red, green, blue, alpha = layer
    return tuple(round(255 * (c * alpha + base * (1 - alpha)))
                 for c, base in zip((red, green, blue), CLEAR_RGB))


def size_hints(display_name, window_id):
    text = subprocess.run(["xprop", "-display", display_name, "-id", str(window_id),
                           "WM_NORMAL_HINTS"], capture_output=True, text=True, check=True,
                          timeout=30).stdout
    hints = {}
    for kind in ("minimum", "maximum"):
        match = re.search(rf"program specified {kind} size: (\d+) by (\d+)", text)
        hints[kind] = (int(match.group(1)), int(match.group(2))) if match else None
    return hints


class RunningProgram:
    """The program on a display, closed by the window manager's request at the end."""

    def __init__(self, display, args=()):
        # Settings of its own, never the user's.
        self.config = tempfile.TemporaryDirectory(prefix="monitor-config-")
        self.process = start_child([PROGRAM, *args], env=display.env(XDG_CONFIG_HOME=self.config.name),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            self.connection, self.window = x_display.wait_for_window(display.name)
        except BaseException:
            end_process(self.process)
            raise

    def close(self, timeout=30):
        x_display.request_close(self.connection, self.window)
        try:
            out, err = self.process.communicate(timeout=timeout)
        finally:
            self.connection.close()
            end_process(self.process)
            self.config.cleanup()
        return self.process.returncode, out, err


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = x_display.VirtualDisplay().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def test_one_fixed_window_that_renders_and_closes_with_status_0(self):
        program = RunningProgram(self.display)
        try:
            geometry = program.window.get_geometry()
            self.assertEqual((geometry.width, geometry.height), (1280, 720))
            hints = size_hints(self.display.name, program.window.id)
            self.assertEqual(hints, {"minimum": (1280, 720), "maximum": (1280, 720)})

            # A black clear colour would give (14, 14, 14) here, an unrendered window black.
            expected = over_clear(WINDOW_BG)
            near = lambda rgb: all(abs(a - b) <= 2 for a, b in zip(rgb, expected))
            seen = x_display.wait_for(lambda: near(x_display.pixel(program.window, 4, 4)))
            x_display.screenshot(self.display.name, program.window.id,
                                 os.path.join(ARTIFACTS, "window.png"))
            self.assertTrue(seen, f"background {x_display.pixel(program.window, 4, 4)}, "
                                  f"expected {expected}")
        finally:
            status, _, err = program.close()
        self.assertEqual(status, 0, err)

    def failed_start(self, environment):
        """(status, standard output, lines of standard error) of a start that fails."""
        result = subprocess.run([PROGRAM], env=environment, capture_output=True, timeout=30)
        return result.returncode, result.stdout, result.stderr.decode().splitlines()

    def test_without_a_window_with_opengl_3_the_line_gives_glfws_reason(self):
        no_display = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        cases = (("no display", None, no_display, "DISPLAY"),
                 ("a display without GLX", ["-extension", "GLX"], None, "GLX extension"),
                 ("Mesa capped at OpenGL 2.1", [], {"MESA_GL_VERSION_OVERRIDE": "2.1"}, "create context"))
        for what, server_args, environment, reason in cases:
            with self.subTest(what):
                if server_args is None:
                    status, out, err = self.failed_start(environment)
                else:
                    with x_display.VirtualDisplay(extra_args=server_args) as display:
                        status, out, err = self.failed_start(display.env(**(environment or {})))
                self.assertEqual((status, out, len(err)), (1, b"", 1), err)
                self.assertRegex(err[0], "^Serial Monitor needs OpenGL 3.0 or later and could not open "
                                         f"its window: .*{reason}")

    def test_a_failing_opengl_step_after_the_window_keeps_its_line(self):
        # The shims make the step fail as a broken driver would (gl_fault_shim.cpp).
        # The renderer backend is the GL's drawing's: the software painter, which Xvfb's software
        # GL gets otherwise, loads nothing of the GL.
        cases = (("the entry points", "GL_FAULT_ENTRY_POINTS_SHIM", "unable to context to OpenGL"),
                 ("the renderer backend", "GL_FAULT_RENDERER_LOADER_SHIM", "unable to initialise the GUI backends"))
        for what, shim, line in cases:
            with self.subTest(what):
                # A sanitizer's runtime would refuse to come after the shim.
                environment = self.display.env(LD_PRELOAD=os.environ[shim],
                                               ASAN_OPTIONS="verify_asan_link_order=0",
                                               SERIAL_MONITOR_DRAWING="gl")
                status, out, err = self.failed_start(environment)
                self.assertEqual((status, out), (1, b""), err)
                self.assertEqual(err[-1:], [line])

if __name__ == "__main__":
    unittest.main()
