"""Text on a virtual display's clipboard, served by xclip."""

import subprocess

from testkit import x_display
from testkit.monitor_session import WAIT_SECONDS
from testkit.processes import end_process, start_child


def serve_clipboard(test, display, text):
    """text (bytes) on display's clipboard for as long as test runs."""
    server = start_child(["xclip", "-quiet", "-selection", "clipboard"], env=display.env(),
                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(end_process, server)
    server.stdin.write(text)
    server.stdin.close()
    got = lambda: subprocess.run(["xclip", "-out", "-selection", "clipboard"], env=display.env(),
                                 capture_output=True, timeout=WAIT_SECONDS).stdout
    if not x_display.wait_for(lambda: got() == text, WAIT_SECONDS):
        raise AssertionError(f"{text!r} is not on the clipboard")
