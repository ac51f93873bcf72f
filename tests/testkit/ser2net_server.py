"""Debian's ser2net serving a socat pty on a free local port, as RFC 2217 (telnet) or raw TCP.

The test holds the pty's other end as the device: what it writes there reaches the
network client, what the client sends arrives there. ser2net runs in the foreground
without UUCP locks (-d -u) from a configuration file of its own; with modem_shim, the
modem-line shim of tests/support is preloaded into it, since a pty refuses DTR and RTS.
"""

import contextlib
import os
import socket
import subprocess
import tempfile
import termios
import time

from testkit.processes import end_process, start_child

SER2NET = "/usr/sbin/ser2net"


def free_port():
    """A local TCP port that nothing listens on at this moment."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@contextlib.contextmanager
def unanswering_listener(port):
    """A listener on port whose queue is full: it takes no more connects, which wait out their time."""
    with socket.socket() as listener, socket.socket() as filler:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", port))
        listener.listen(0)
        filler.connect(("127.0.0.1", port))
        yield


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError("gave up waiting for " + what)
        time.sleep(0.02)


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


class Ser2netServer:
    """Use as a context manager; port, device (the test's end, opened raw) and the paths."""

    def __init__(self, rfc2217=True, modem_shim=None, modem_log=None):
        self.rfc2217 = rfc2217
        self.modem_shim = modem_shim
        self.modem_log = modem_log
        self.port = free_port()
        self.socat = None
        self.ser2net = None
        self.device = None

    def __enter__(self):
        self.dir = tempfile.TemporaryDirectory()
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *_):
        if self.device is not None:
            os.close(self.device)
        for process in (self.ser2net, self.socat):
            if process is not None:
                end_process(process)
        self.dir.cleanup()

    @property
    def served_path(self):
        """The pty that ser2net opens: its termios are what the client set."""
        return os.path.join(self.dir.name, "served")

    def url(self):
        return ("rfc2217" if self.rfc2217 else "socket") + "://127.0.0.1:%d" % self.port

    def line_settings(self):
        """The served pty's (input speed, cflag) as ser2net left them."""
        fd = os.open(self.served_path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            attributes = termios.tcgetattr(fd)
        finally:
            os.close(fd)
        return attributes[4], attributes[2]

    def _start(self):
        device_path = os.path.join(self.dir.name, "device")
        self.socat = start_child(
            ["socat", "pty,raw,echo=0,link=" + self.served_path, "pty,raw,echo=0,link=" + device_path],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.served_path) and os.path.exists(device_path), 5, "socat's ptys")
        self.device = os.open(device_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        config = os.path.join(self.dir.name, "ser2net.yaml")
        with open(config, "w") as out:
            out.write(self._config())
        env = dict(os.environ)
        if self.modem_shim:
            env["LD_PRELOAD"] = self.modem_shim
            if self.modem_log:
                env["MODEM_SHIM_LOG"] = self.modem_log
        # Its complaints go to a file: a pipe nobody reads would fill, and stay open.
        errors = os.path.join(self.dir.name, "ser2net.err")
        with open(errors, "wb") as stderr:
            self.ser2net = start_child(
                [SER2NET, "-d", "-u", "-c", config, "-P", os.path.join(self.dir.name, "ser2net.pid")],
                stdout=subprocess.DEVNULL, stderr=stderr, env=env)
        wait_until(lambda: accepts(self.port) or self.ser2net.poll() is not None, 10, "ser2net's port")
        if self.ser2net.poll() is not None:
            with open(errors, "rb") as told:
                raise RuntimeError("ser2net ended: " + told.read().decode(errors="replace"))

    def _config(self):
        accepter = ("telnet(rfc2217)," if self.rfc2217 else "") + "tcp,127.0.0.1,%d" % self.port
        return ("connection: &served\n"
                "  accepter: %s\n"
                "  connector: serialdev,%s,9600n81,local\n"
                "  options:\n"
                "    kickolduser: true\n" % (accepter, self.served_path))

    def read_device(self, count, seconds=5):
        """count bytes that reached the device, waiting up to seconds for them."""
        got = b""
        deadline = time.monotonic() + seconds
        while len(got) < count and time.monotonic() < deadline:
            try:
                got += os.read(self.device, count - len(got))
            except BlockingIOError:
                time.sleep(0.01)
        return got

    def write_device(self, data):
        os.write(self.device, data)
