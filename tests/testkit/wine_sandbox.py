"""Wine, kept away from this machine's serial devices, with virtual COM ports.

Wine gives a COM name to every /dev/ttyS* node it finds (it only checks that the node
exists), and falls back to /dev/ttyS<n-1> for any COM<n> it has no mapping for. So
Wine runs here only inside a private mount namespace whose /dev is a fresh tmpfs with
no serial device at all, checked before Wine starts. The COM ports that the tests use
are socat pty pairs, mapped by name in HKLM\\Software\\Wine\\Ports:

    COM1 <-> COM2   a port and the device on its other end
    COM3 <-> COM4   a device that never reads (writes to COM3 time out)
    COM5 <-> COM6   a device that the tests unplug

A Windows program asks for an unplug by making the file unplug-COM<n> in the control
folder (SERIAL_TEST_PORT_CONTROL, a Windows path); the pair's socat is then ended
and unplugged-COM<n> appears there.

Call only inside a private mount namespace (tests/e2e/in_private_namespace.sh).
"""

import os
import stat
import subprocess
import tempfile
import threading
import time

from testkit import private_dev

PORT_PAIRS = (("COM1", "COM2"), ("COM3", "COM4"), ("COM5", "COM6"))
PORTS_DIR = "/dev/wine-ports"
CONTROL_DIR = PORTS_DIR + "/control"
WAIT_SECONDS = 30.0
# The 64-bit loader itself: Debian's wine script would also tell every run on
# standard error that the 32-bit half is missing.
WINE = "/usr/lib/wine/wine64"

# Character devices a Wine run may see: memory devices (null, zero, full, random,
# urandom), tty and ptmx, and ptys of the namespace's own devpts.
_ALLOWED_MAJORS = {1, 5} | set(range(136, 144))


def wine_environment(prefix):
    environment = dict(os.environ)
    environment.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # No Mono or Gecko installer dialogs: nothing here needs .NET or HTML.
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "SERIAL_TEST_PORT_CONTROL": "Z:" + CONTROL_DIR.replace("/", "\\"),
    })
    return environment


def _top_mount(mount_point):
    """The file system type of the mount that one sees at mount_point."""
    kind = None
    with open("/proc/self/mountinfo") as mounts:
        for line in mounts:
            fields = line.split()
            separator = fields.index("-")
            if fields[4] == mount_point:
                kind = fields[separator + 1]
    return kind


def check_private_mount_namespace():
    """Raises unless this process has a mount namespace of its own: the sandbox moves a
    new /dev over /dev, which outside one would hide the machine's own. unshare execs
    the test in place, so the test's parent is still outside."""
    if os.readlink("/proc/self/ns/mnt") == os.readlink(f"/proc/{os.getppid()}/ns/mnt"):
        raise RuntimeError("not in a private mount namespace: run under tests/e2e/in_private_namespace.sh")


def check_no_serial_device():
    """Raises unless /dev is the private tmpfs and nothing in it is a serial device."""
    if _top_mount("/dev") != "tmpfs":
        raise RuntimeError("/dev is not the private tmpfs: Wine could see the machine's serial devices")
    with open("/proc/self/mountinfo") as mounts:
        for line in mounts:
            fields = line.split()
            kind = fields[fields.index("-") + 1]
            # Single nodes bound from the host are checked below; a folder of them is refused.
            if kind == "devtmpfs" and fields[4] != "/dev" and os.path.isdir(fields[4]):
                raise RuntimeError(f"a devtmpfs is mounted on {fields[4]}: Wine could see serial devices there")
    for directory, _, files in os.walk("/dev"):
        for name in files:
            path = os.path.join(directory, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISCHR(mode) and os.major(os.lstat(path).st_rdev) not in _ALLOWED_MAJORS:
                raise RuntimeError(f"{path} is a device Wine must not see")


class WineSandbox:
    """The private /dev, the port pairs and one wineserver for one Wine session."""

    def __init__(self, prefix, log_dir):
        self.prefix = prefix
        self.env = wine_environment(prefix)
        self.log_dir = log_dir
        self._work = None
        self._socats = {}
        self._server = None
        self._watcher = None
        self._stop_watching = threading.Event()

    def __enter__(self):
        check_private_mount_namespace()
        self._work = tempfile.mkdtemp(prefix="wine-sandbox-")
        try:
            private_dev.mount("-t", "tmpfs", "-o", "mode=755", "wine-sandbox", self._work)
            private_dev.replace_dev(self._work)
            check_no_serial_device()
            os.makedirs(CONTROL_DIR)
            for port, device in PORT_PAIRS:
                self._plug(port, device)
            self._start_server()
            self._watcher = threading.Thread(target=self._watch_unplug_requests, daemon=True)
            self._watcher.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self._stop_watching.set()
        if self._watcher is not None:
            self._watcher.join()
        # The wineserver goes first: a hang-up under a running one fills its log.
        self.stop_server()
        for socat in self._socats.values():
            _end(socat)
        self._socats.clear()
        if self._work is not None:
            subprocess.run(["umount", "-R", "-l", self._work], capture_output=True)
            try:
                os.rmdir(self._work)
            except OSError:
                pass
            self._work = None

    # -- ports --------------------------------------------------------------------

    @staticmethod
    def unix_path(com_name):
        return os.path.join(PORTS_DIR, com_name.lower())

    def _plug(self, port, device):
        links = [self.unix_path(port), self.unix_path(device)]
        socat = subprocess.Popen(
            ["socat", *(f"pty,raw,echo=0,link={link}" for link in links)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._socats[port] = socat
        deadline = time.monotonic() + WAIT_SECONDS
        while not all(os.path.lexists(link) for link in links):
            if socat.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"socat made no pty pair for {port} and {device}")
            time.sleep(0.01)

    def unplug(self, port):
        """Both ends of port's pair hang up, as when an adapter is pulled out."""
        socat = self._socats.pop(port, None)
        if socat is not None:
            _end(socat)

    def _watch_unplug_requests(self):
        while not self._stop_watching.wait(0.02):
            for name in os.listdir(CONTROL_DIR):
                if name.startswith("unplug-"):
                    port = name[len("unplug-"):]
                    self.unplug(port)
                    os.remove(os.path.join(CONTROL_DIR, name))
                    open(os.path.join(CONTROL_DIR, "unplugged-" + port), "w").close()

    # -- Wine ---------------------------------------------------------------------

    def _start_server(self):
        """One wineserver for the session, its own output kept in a log file."""
        log = open(os.path.join(self.log_dir, "wineserver.log"), "ab")
        self._server = subprocess.Popen(["wineserver", "--foreground", "--persistent"], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()

    def stop_server(self):
        if self._server is None:
            return
        subprocess.run(["wineserver", "--kill"], env=self.env, capture_output=True)
        try:
            self._server.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self._server.kill()
            self._server.wait()
        self._server = None

    def command(self, program, *args):
        return [WINE, program, *args]

    def run(self, program, *args, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        return subprocess.run(self.command(program, *args), env=self.env, **kwargs)


def _end(process):
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def create_prefix(sandbox):
    """A new prefix: Wine's first start, then the port pairs mapped by name."""
    # Into a file, not a pipe: Wine's services keep what they inherit open until the
    # wineserver ends, so a pipe would never see its end.
    with open(os.path.join(sandbox.log_dir, "wine-prefix.log"), "ab") as log:
        sandbox.run("wineboot", "--init", check=True, stdout=log, stderr=log)
        for pair in PORT_PAIRS:
            for name in pair:
                sandbox.run("reg", "add", r"HKLM\Software\Wine\Ports", "/v", name, "/d", sandbox.unix_path(name),
                            "/f", check=True, stdout=log, stderr=log)
