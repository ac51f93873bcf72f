"""A serial adapter made of a socat pty pair.

One pty is the device: the test reads and writes it in raw mode. The other is the
adapter's port, which the monitor opens as /dev/ttyUSB9. Stopping socat is pulling
the adapter out: both ptys hang up. A new socat with links at the same paths is
plugging it back in.
"""

import os
import select
import subprocess
import time
import tty

from testkit.monitor_session import WAIT_SECONDS
from testkit.processes import end_process, start_child


class VirtualAdapter:
    def __init__(self, work_dir, name):
        self._device_link = os.path.join(work_dir, name + "-device")
        self.port_link = os.path.join(work_dir, name + "-port")
        self._socat = None
        self._device = None
        self._relay_block = []

    def __enter__(self):
        try:
            self.plug()
        except BaseException:
            self.unplug()
            raise
        return self

    def __exit__(self, *exc):
        self.unplug()

    def plug(self):
        """Plugs the adapter (back) in: a new socat pair, its links at the same paths as
        before. The time.monotonic() at which the port could be opened."""
        for link in (self._device_link, self.port_link):
            if os.path.lexists(link):
                os.unlink(link)  # left behind by the socat that was killed
        self._socat = start_child(
            ["socat", "-d", "-d", *self._relay_block,
             f"pty,raw,echo=0,link={self._device_link}", f"pty,raw,echo=0,link={self.port_link}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + WAIT_SECONDS
        while not (os.path.lexists(self._device_link) and os.path.lexists(self.port_link)):
            if self._socat.poll() is not None:
                raise RuntimeError(f"socat ended with status {self._socat.returncode}")
            if time.monotonic() > deadline:
                raise RuntimeError("socat made no pty pair")
            time.sleep(0.002)
        plugged_at = time.monotonic()
        self._device = os.open(self._device_link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        # No echo, no CR/LF translation: the device sees the bytes as sent.
        tty.setraw(self._device)
        return plugged_at

    @property
    def device_fd(self):
        """The device end: raw and non-blocking."""
        return self._device

    def relay_bytewise(self):
        """Plugs the adapter in again relaying one byte at a time, for a device that stops
        reading: socat relays both ways in one loop, and a write of a block toward a pty
        with less room than the block blocks it, and with it what the device sends. One
        byte always fits where the pty reports room."""
        self.unplug()
        self._relay_block = ["-b", "1"]
        self.plug()

    def unplug(self):
        if self._device is not None:
            os.close(self._device)
            self._device = None
        if self._socat is not None:
            end_process(self._socat)
            self._socat = None

    def send(self, data):
        """Writes all of data in one write, as a device sends a burst."""
        written = os.write(self._device, data)
        if written != len(data):
            raise AssertionError(f"the device side took {written} of {len(data)} bytes")

    def send_all(self, data):
        """All of data, as fast as the pty takes it."""
        deadline = time.monotonic() + WAIT_SECONDS
        while data:
            if time.monotonic() > deadline:
                raise AssertionError(f"the pty still held back {len(data)} bytes")
            select.select([], [self._device], [], 1.0)
            try:
                data = data[os.write(self._device, data):]
            except BlockingIOError:
                pass

    def receive(self, count, timeout=WAIT_SECONDS):
        """The next count bytes from the monitor, or fewer if they do not come in time."""
        received = b""
        deadline = time.monotonic() + timeout
        while len(received) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._device], [], [], left)[0]:
                break
            received += os.read(self._device, count - len(received))
        return received

    def pending(self):
        """What has arrived and not been read."""
        try:
            return os.read(self._device, 65536)
        except BlockingIOError:
            return b""
