"""How fast the real program sends a file, beside cat, from outside it.

Run by scripts/send-bench.sh inside a private mount namespace, where /dev/ttyUSB9 is a
socat pty posing as an FT232R adapter (as in the desktop benchmark). The program runs on
Xvfb, started as `serial-monitor /dev/ttyUSB9 2000000`. Each run sends a 1 MiB file of
random bytes with "Send file..." in the send field's menu, then `cat FILE > port` writes
the same file to the same pty; the device end reads all it gets meanwhile. The rate of
each is the file's size over the time from its first byte to its last at the device.
Throughout, the device sends numbered lines back at 200,000 B/s (what 2,000,000 baud
carries) and counts what the pty refuses to take: the program must read on while it
writes. Five runs, as each lasts only milliseconds; the median of the ratios.
"""

import os
import select
import statistics
import subprocess
import sys
import threading
import time

from testkit import layout, screen_text, x_display
from testkit.fake_machine import FakeMachine
from testkit.monitor_session import MonitorSession
from testkit.virtual_adapter import VirtualAdapter

RUNS = 5
FILE_SIZE = 1 << 20
PAST_CONNECT = 1.5
STREAM_RATE = 200_000
STREAM_STEP = 0.01
LINE = b"%08d the quick brown fox jumps over the lazy dog\n"
# The send field's menu stands on the display's bottom edge, "Send file..." its last item.
SEND_FILE_ITEM = (layout.INPUT_CLICK[0] + 60, 720 - 3 - (8 + layout.ROW_PITCH + layout.LINE_HEIGHT + 8) + 8 +
                  layout.ROW_PITCH + layout.LINE_HEIGHT // 2)


class Device:
    """The device end: reads everything that comes, with the times of the first and last
    byte of each measured stretch, and streams lines back at STREAM_RATE."""

    def __init__(self, fd):
        self.fd = fd
        self.lock = threading.Lock()
        self.received = 0
        self.first = self.last = None
        self.refused = self.streamed = 0
        self.stopping = False
        self.threads = [threading.Thread(target=self.read), threading.Thread(target=self.stream)]
        for thread in self.threads:
            thread.start()

    def read(self):
        while not self.stopping:
            if not select.select([self.fd], [], [], 0.05)[0]:
                continue
            try:
                got = len(os.read(self.fd, 65536))
            except BlockingIOError:
                continue
            now = time.monotonic()
            with self.lock:
                self.received += got
                self.first = self.first or now
                self.last = now

    def stream(self):
        line = 0
        step = int(STREAM_RATE * STREAM_STEP)
        pending = b""
        next_at = time.monotonic()
        while not self.stopping:
            while len(pending) < step:
                pending += LINE % line
                line += 1
            chunk, pending = pending[:step], pending[step:]
            try:
                written = os.write(self.fd, chunk)
            except BlockingIOError:
                written = 0
            self.streamed += written
            self.refused += len(chunk) - written
            next_at += STREAM_STEP
            time.sleep(max(0.0, next_at - time.monotonic()))

    def start_stretch(self):
        with self.lock:
            self.received, self.first, self.last = 0, None, None

    def wait_for(self, count, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if self.received >= count:
                    return self.received / (self.last - self.first)
            time.sleep(0.01)
        raise RuntimeError(f"the device got {self.received} of {count} bytes")

    def stop(self):
        self.stopping = True
        for thread in self.threads:
            thread.join()


def send_from_the_menu(session, path):
    session.right_click(*layout.INPUT_CLICK)
    session.wait_until(lambda: screen_text.popup_at(session, (layout.INPUT_CLICK[0] + 4, SEND_FILE_ITEM[1] - 22)),
                       "the send field's menu")
    session.click(*SEND_FILE_ITEM)
    time.sleep(0.3)
    session.tap("ctrl+a")
    session.type(path)
    session.tap("Return")


def main():
    program = sys.argv[1]
    with x_display.VirtualDisplay() as display, FakeMachine() as machine:
        with VirtualAdapter(machine.work_dir, "monitor") as adapter:
            machine.plug_adapter(adapter.port_link)
            path = os.path.join(machine.work_dir, "image.bin")
            with open(path, "wb") as file:
                file.write(os.urandom(FILE_SIZE))
            session = MonitorSession(program, display, args=["/dev/ttyUSB9", "2000000"])
            device = None
            try:
                if session.stderr.wait_for(lambda lines: any(b"Successfully connected" in l for l in lines)) is None:
                    raise RuntimeError(f"the program did not connect: {session.stderr.lines()}")
                time.sleep(PAST_CONNECT)
                device = Device(adapter.device_fd)
                runs = []
                for run in range(RUNS):
                    device.start_stretch()
                    send_from_the_menu(session, path)
                    program_rate = device.wait_for(FILE_SIZE)
                    sent_line = f"useSerial:: Sent {path}: {FILE_SIZE} bytes".encode()
                    if session.stdout.wait_for(lambda lines: sum(l.startswith(sent_line) for l in lines) > run) is None:
                        raise RuntimeError(f"no end line: {session.stdout.lines()[-3:]}")
                    time.sleep(0.5)
                    device.start_stretch()
                    subprocess.run(["sh", "-c", 'cat "$0" > "$1"', path, adapter.port_link], check=True)
                    cat_rate = device.wait_for(FILE_SIZE)
                    runs.append((program_rate, cat_rate))
                    time.sleep(0.5)
            finally:
                if device:
                    device.stop()
                session.kill()
    print(f"{program}\non Xvfb, /dev/ttyUSB9 a socat pty at 2,000,000 baud, a {FILE_SIZE} B file, "
          f"the device streaming {STREAM_RATE:,} B/s back\n")
    for n, (monitor, cat) in enumerate(runs, 1):
        print(f"  run {n}: monitor {monitor / 1e6:.2f} MB/s, cat {cat / 1e6:.2f} MB/s, ratio {monitor / cat:.2f}")
    ratio = statistics.median(monitor / cat for monitor, cat in runs)
    print(f"  median ratio {ratio:.2f} (target >= 0.9); streamed back {device.streamed} B, "
          f"refused {device.refused} B (target 0)")


if __name__ == "__main__":
    main()
