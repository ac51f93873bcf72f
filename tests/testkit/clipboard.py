"""The X clipboard of a test's display, served by xclip for as long as the test runs."""

import subprocess

from testkit.monitor_session import WAIT_SECONDS
from testkit.processes import end_process, start_child


def serve(test, session, text):
    """text on the clipboard until test ends; returns once xclip hands it out."""
    env = session.display.env()
    server = start_child(["xclip", "-quiet", "-selection", "clipboard"], env=env,
                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(end_process, server)
    server.stdin.write(text)
    server.stdin.close()
    got = lambda: subprocess.run(["xclip", "-out", "-selection", "clipboard"], env=env,
                                 capture_output=True, timeout=WAIT_SECONDS).stdout
    session.wait_until(lambda: got() == text, f"{text[:40]!r} on the clipboard")
