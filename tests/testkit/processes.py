"""Starting and ending the helper processes of a test (Xvfb, socat, the program).

Every one of them is ended the same way, a short grace after being asked and then
killed, and always reaped: a loaded machine delays an exit, it must not fail a test.
"""

import subprocess

GRACE_SECONDS = 2.0


def start_child(args, **kwargs):
    """A child process that the kernel kills if this process dies first.

    setpriv sets the parent-death signal after the fork: a preexec_fn would do it in
    the forked copy of this process, which can deadlock while other threads run. The
    signal comes when the starting thread ends, so start children from the main thread.
    """
    return subprocess.Popen(["setpriv", "--pdeathsig", "KILL", "--", *args], **kwargs)


def end_process(process, grace=GRACE_SECONDS):
    """Asks process to end, kills it once grace seconds have passed, reaps it; its status."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
    return process.wait()
