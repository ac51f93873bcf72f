"""The real program on a virtual display, driven as a user drives it.

Input goes through xdotool (the X test extension, as from a real mouse and keyboard);
what the program shows is read back from the window's pixels, and what it writes is
collected from its standard output and standard error, line by line.
"""

import os
import shutil
import subprocess
import tempfile
import threading
import time

from testkit import screen_text, x_display
from testkit.processes import end_process, start_child
from testkit.layout import NEUTRAL

from Xlib import X  # noqa: E402

# Waits are for conditions; their limits only bound a broken run on a loaded machine.
WAIT_SECONDS = 60.0


def _started_without(closed, args):
    """args run with the standard descriptors in closed closed, by the shell that execs them."""
    if not closed:
        return args
    redirects = " ".join(f"{fd}<&-" if fd == 0 else f"{fd}>&-" for fd in closed)
    return ["sh", "-c", f'exec "$@" {redirects}', "sh", *args]


class ConsoleStream:
    """Everything a pipe delivers, kept as lines (bytes, without their line feed)."""

    def __init__(self, pipe):
        self._pipe = pipe
        self._data = bytearray()
        self._changed = threading.Condition()
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            chunk = os.read(self._pipe.fileno(), 65536)
            with self._changed:
                if not chunk:
                    self._closed = True
                    self._changed.notify_all()
                    return
                self._data += chunk
                self._changed.notify_all()

    def lines(self):
        """The complete lines so far."""
        with self._changed:
            return bytes(self._data).split(b"\n")[:-1]

    def wait_for(self, condition, timeout=WAIT_SECONDS):
        """The lines once condition(lines) holds; None after timeout or at the end of the stream."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                lines = bytes(self._data).split(b"\n")[:-1]
                if condition(lines):
                    return lines
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    return None
                self._changed.wait(left)

    def finish(self, timeout=WAIT_SECONDS):
        self._reader.join(timeout)
        return self.lines(), bytes(self._data).endswith(b"\n") or not self._data


class MonitorSession:
    """One run of the program: its window, its console and the user's input devices."""

    def __init__(self, program, display, stdout=subprocess.PIPE, stderr=subprocess.PIPE, closed=(), args=(),
                 env=None):
        """stdout, stderr: as subprocess takes them; a stream that is not a pipe to this
        test has no ConsoleStream (None). closed: the standard descriptors it starts without.
        args: the program's arguments; env: variables set for it besides the display's. Its
        settings are kept in a folder of the session's own unless env names one
        (XDG_CONFIG_HOME), so that no run reads or writes the user's."""
        self.display = display
        env = dict(env or {})
        self._config_dir = None
        if "XDG_CONFIG_HOME" not in env:
            self._config_dir = env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="monitor-config-")
        self.process = start_child(_started_without(closed, [program, *args]), env=display.env(**env),
                                   stdout=stdout, stderr=stderr)
        self.stdout = ConsoleStream(self.process.stdout) if self.process.stdout else None
        self.stderr = ConsoleStream(self.process.stderr) if self.process.stderr else None
        try:
            self.connection, self.window = x_display.wait_for_window(display.name, timeout=WAIT_SECONDS)
            # With no window manager, nothing gives the window the keyboard: the user's click
            # into it would. GLFW reads the pointer only while its window has the focus.
            self._xdotool("windowfocus", "--sync", str(self.window.id))
            self.move(*NEUTRAL)
        except BaseException:
            self.kill()
            raise

    # -- input -------------------------------------------------------------------

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.display.env(), check=True,
                       stdout=subprocess.DEVNULL, timeout=WAIT_SECONDS)

    def move(self, x, y):
        self._xdotool("mousemove", "--window", str(self.window.id), "--sync", str(x), str(y))

    def click(self, x, y):
        self.move(x, y)
        self._xdotool("click", "1")

    def double_click(self, x, y):
        self.move(x, y)
        self._xdotool("click", "--repeat", "2", "--delay", "60", "1")

    def right_click(self, x, y):
        self.move(x, y)
        self._xdotool("click", "3")

    def open_popup(self, combo, point, what):
        """Clicks combo once the window shows no popup at point, then waits for its popup
        there. Before its first frame the window is black, as a popup is: a click on an
        entry sent then would reach a popup that cannot take it yet."""
        self.wait_until(lambda: not screen_text.popup_at(self, point), f"the window drawn before {what}")
        self.click(*combo)
        self.wait_until(lambda: screen_text.popup_at(self, point), what)

    def wheel_down(self, x, y, notches):
        self.move(x, y)
        self._xdotool("click", "--repeat", str(notches), "--delay", "30", "5")

    def type(self, text):
        self._xdotool("type", "--delay", "30", text)

    def tap(self, *keys, delay_ms=12):
        """Each of keys ("a", "Return", "ctrl+v") pressed and released back to back, one
        after the other, as xdotool's key does: half of delay_ms after each press and release."""
        self._xdotool("key", "--delay", str(delay_ms), *keys)

    def key_down(self, name):
        self._xdotool("keydown", name)

    def key_up(self, name):
        self._xdotool("keyup", name)

    # -- what the window shows -----------------------------------------------------

    def red_rows(self, left, top, right, bottom):
        """The red channel of the window's rectangle left..right, top..bottom, a bytes per row."""
        width = right - left
        data = self.window.get_image(left, top, width, bottom - top, X.ZPixmap, 0xFFFFFFFF).data
        stride = width * 4
        return [data[offset + 2:offset + stride:4] for offset in range(0, len(data), stride)]

    def rgb_rows(self, left, top, right, bottom):
        """The window's rectangle as rows of (red, green, blue)."""
        width = right - left
        data = self.window.get_image(left, top, width, bottom - top, X.ZPixmap, 0xFFFFFFFF).data
        stride = width * 4
        return [[(data[at + 2], data[at + 1], data[at]) for at in range(offset, offset + stride, 4)]
                for offset in range(0, len(data), stride)]

    def pixel(self, x, y):
        return x_display.pixel(self.window, x, y)

    def screenshot(self, path):
        x_display.screenshot(self.display.name, self.window.id, path)

    def wait_until(self, condition, what, timeout=WAIT_SECONDS):
        """what: the awaited state, or a function that tells it with what was seen."""
        result = x_display.wait_for(condition, timeout)
        if not result:
            told = what() if callable(what) else what
            raise AssertionError(f"the window did not show {told} within {timeout:.0f} s")
        return result

    # -- the end -------------------------------------------------------------------

    def close(self, timeout=WAIT_SECONDS):
        """Ask to close the window as a window manager does; the exit status."""
        x_display.request_close(self.connection, self.window)
        try:
            status = self.process.wait(timeout)
        finally:
            self.kill()
        return status

    def close_and_drain(self):
        """close(), then the standard streams read to their ends and closed; the exit status."""
        status = self.close()
        self.stdout.finish()
        self.stderr.finish()
        self.process.stdout.close()
        self.process.stderr.close()
        return status

    def kill(self):
        end_process(self.process)
        connection = getattr(self, "connection", None)
        if connection is not None:
            connection.close()
            self.connection = None
        if self._config_dir is not None:
            shutil.rmtree(self._config_dir, ignore_errors=True)
            self._config_dir = None

