"""A private Xvfb display and small X helpers for tests of the real program."""

import os
import subprocess
import time

from Xlib import X, display as xdisplay, protocol

from testkit.processes import end_process, start_child

WINDOW_TITLE = "Ostevan's Serial Monitor - Quillmarsh"


class VirtualDisplay:
    """An Xvfb server on a free display number, stopped on exit."""

    def __init__(self, width=1920, height=1080, extra_args=()):
        self._size = f"{width}x{height}x24"
        self._extra_args = list(extra_args)
        self._server = None
        self.name = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self._server = start_child(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self._size,
             "-nolisten", "tcp", "-noreset", *self._extra_args],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            end_process(self._server)
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        return self

    def __exit__(self, *exc):
        end_process(self._server)

    @property
    def server_pid(self):
        return self._server.pid

    def env(self, **extra):
        environment = dict(os.environ, DISPLAY=self.name)
        environment.update(extra)
        return environment


def merge_resources(display_name, text):
    """Merges X resources into the server's, as a desktop's settings do ("Xft.dpi: 192" on a
    200% desktop). They outlive the call only on a server started with -noreset."""
    subprocess.run(["xrdb", "-nocpp", "-merge"], input=text.encode(), check=True,
                   env=dict(os.environ, DISPLAY=display_name))


def wait_for(condition, timeout=20.0, step=0.05):
    """The first truthy result of condition() within timeout seconds, else None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(step)
    return None


def find_windows(connection, title):
    """Every window in the tree whose name is title."""
    found = []
    pending = [connection.screen().root]
    while pending:
        window = pending.pop()
        try:
            if window.get_wm_name() == title:
                found.append(window)
            pending.extend(window.query_tree().children)
        except Exception:  # a window may vanish while the tree is walked
            continue
    return found


def wait_for_window(display_name, title=WINDOW_TITLE, timeout=20.0):
    """(connection, window) once exactly one mapped window has title."""
    connection = xdisplay.Display(display_name)

    def mapped_window():
        windows = [w for w in find_windows(connection, title)
                   if w.get_attributes().map_state == X.IsViewable]
        return windows[0] if len(windows) == 1 else None

    window = wait_for(mapped_window, timeout)
    if window is None:
        connection.close()
        raise AssertionError(f"no window titled {title!r} appeared")
    return connection, window


def request_close(connection, window):
    """What a window manager sends when the user closes a window: WM_DELETE_WINDOW."""
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    connection.flush()


def pixel(window, x, y):
    """The (red, green, blue) of one pixel of the window's content."""
    image = window.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
    blue, green, red = image.data[0], image.data[1], image.data[2]
    return red, green, blue


def screenshot(display_name, window_id, path):
    subprocess.run(["import", "-display", display_name, "-window", str(window_id), path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def wait_for_window_manager(display):
    """Until the window manager on display has said it runs (its check window)."""
    connection = xdisplay.Display(display.name)
    try:
        check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
        root = connection.screen().root
        if not wait_for(lambda: root.get_full_property(check, X.AnyPropertyType)):
            raise RuntimeError("openbox did not start")
    finally:
        connection.close()
