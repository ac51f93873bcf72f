"""What the log and the timestamps cost the real program, from outside it.

Run by scripts/capture-bench.sh inside a private mount namespace, where /dev/ttyUSB9 is a
socat pty posing as an FT232R adapter (as in the desktop benchmark). The program runs
on Xvfb, started as `serial-monitor /dev/ttyUSB9 2000000 --log FILE` with FILE on a tmpfs.

- Flood with the log: bytes/s that the pty takes from a writer (yes) that never pauses,
  beside cat draining another pty in the same run (desktop_bench.Flood), three times;
  afterwards the log must hold at least what the writer had sent when last asked.
- Stamp delay: with --timestamps, numbered lines of one length sent at 200,000 B/s,
  each write's time kept; each logged line's stamp less the time of the write that
  carried its first byte. A stamp cuts off its milliseconds, so the figures are
  whole milliseconds and may be -1 for a line stamped within the millisecond it was
  written in.
The flood's log grows by about 80 MB/s on the namespace's tmpfs: some 1.5 GB of memory
until the run ends.
"""

import bisect
import os
import statistics
import subprocess
import sys
import time

from testkit import x_display
from desktop_bench import FLOOD_FILL_SECONDS, FLOOD_SECONDS, Flood, wait_until_drained  # noqa: E402
from testkit.fake_machine import FakeMachine
from testkit.monitor_session import MonitorSession
from testkit.processes import end_process, start_child
from testkit.virtual_adapter import VirtualAdapter

RUNS = 3
PAST_CONNECT = 1.5  # the connect line, its purge and its pause
PACED_RATE = 200_000
PACED_SECONDS = 10.0
TICK_SECONDS = 0.001
LINE = b"%08d the quick brown fox jumps over the lazy dog\n"
LINE_LENGTH = len(LINE % 0)
STAMP_LENGTH = 13
DAY_MS = 86_400_000


def connected(session):
    if session.stderr.wait_for(lambda lines: any(b"Successfully connected" in line for line in lines)) is None:
        raise RuntimeError(f"the program did not connect: {session.stderr.lines()}")
    time.sleep(PAST_CONNECT)


def file_size(path):
    return os.stat(path).st_size if os.path.exists(path) else 0


def flood_with_log(program, display, machine, adapter, cat_adapter):
    port = os.open(adapter.port_link, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    cat_port = os.open(cat_adapter.port_link, os.O_RDONLY | os.O_NOCTTY)
    cat = start_child(["cat"], stdin=cat_port, stdout=subprocess.DEVNULL)
    os.close(cat_port)
    log = os.path.join(machine.work_dir, "flood.log")
    session = MonitorSession(program, display, args=["/dev/ttyUSB9", "2000000", "--log", log])
    try:
        connected(session)
        runs = []
        sent = 0
        for _ in range(RUNS):
            with Flood(adapter.device_fd) as monitor, Flood(cat_adapter.device_fd) as reader:
                time.sleep(FLOOD_FILL_SECONDS)
                start, monitor_start, cat_start = time.monotonic(), monitor.sent(), reader.sent()
                time.sleep(FLOOD_SECONDS)
                seconds = time.monotonic() - start
                monitor_sent = monitor.sent()
                monitor_rate = (monitor_sent - monitor_start) / seconds
                cat_rate = (reader.sent() - cat_start) / seconds
            sent += monitor_sent
            runs.append((monitor_rate, cat_rate))
            if not wait_until_drained(port):
                raise RuntimeError("the program did not drain its port after the flood")
        time.sleep(0.5)  # the log's flush
        return runs, sent, file_size(log)
    finally:
        session.kill()
        end_process(cat)
        os.close(port)


def paced_lines(device_fd, rate, seconds):
    """Sends numbered lines at rate; (stream offset, time.time()) before each write."""
    writes = []
    pending = b""
    sent = line = 0
    start = time.monotonic()
    tick = start
    while (now := time.monotonic()) - start < seconds:
        due = int(rate * (now - start))
        while len(pending) < due - sent:
            pending += b"".join(LINE % n for n in range(line, line + 100))
            line += 100
        if due > sent:
            stamp = time.time()
            try:
                written = os.write(device_fd, pending[:due - sent])
            except BlockingIOError:
                written = 0
            if written:
                writes.append((sent, stamp))
                sent += written
                pending = pending[written:]
        tick += TICK_SECONDS
        time.sleep(max(0.0, tick - time.monotonic()))
    return writes, sent


def stamp_delays(program, display, machine, adapter):
    log = os.path.join(machine.work_dir, "stamped.log")
    session = MonitorSession(program, display, args=["/dev/ttyUSB9", "2000000", "--timestamps", "--log", log])
    try:
        connected(session)
        writes, sent = paced_lines(adapter.device_fd, PACED_RATE, PACED_SECONDS)
        expected = sent // LINE_LENGTH * (LINE_LENGTH + STAMP_LENGTH)
        deadline = time.monotonic() + 10
        while file_size(log) < expected and time.monotonic() < deadline:
            time.sleep(0.1)
    finally:
        session.kill()
    offsets = [offset for offset, _ in writes]
    utc_offset_ms = time.localtime().tm_gmtoff * 1000
    delays = []
    with open(log, "rb") as text:
        for logged in text.read().splitlines():
            stamp, line = logged[:STAMP_LENGTH], logged[STAMP_LENGTH:]
            if len(line) != LINE_LENGTH - 1:
                continue  # the last line, cut short
            hours, minutes, rest = stamp.split(b":")
            stamped_ms = ((int(hours) * 60 + int(minutes)) * 60) * 1000 + round(float(rest) * 1000)
            first_byte = int(line[:8]) * LINE_LENGTH
            written_at = writes[bisect.bisect_right(offsets, first_byte) - 1][1]
            written_ms = (int(written_at * 1000) + utc_offset_ms) % DAY_MS
            delays.append((stamped_ms - written_ms + DAY_MS // 2) % DAY_MS - DAY_MS // 2)
    return delays, sent // LINE_LENGTH


def main():
    program = sys.argv[1]
    with x_display.VirtualDisplay() as display, FakeMachine() as machine:
        with VirtualAdapter(machine.work_dir, "monitor") as adapter, \
                VirtualAdapter(machine.work_dir, "cat") as cat_adapter:
            machine.plug_adapter(adapter.port_link)
            runs, sent, logged = flood_with_log(program, display, machine, adapter, cat_adapter)
            delays, lines_sent = stamp_delays(program, display, machine, adapter)
    print(f"{program}\non Xvfb, /dev/ttyUSB9 a socat pty, the log on a tmpfs.\n")
    print(f"flood with --log, {FLOOD_SECONDS:.0f} s a run")
    for n, (monitor, cat) in enumerate(runs, 1):
        print(f"  run {n}: monitor {monitor / 1e6:.2f} MB/s, cat {cat / 1e6:.2f} MB/s, ratio {monitor / cat:.2f}")
    ratio = statistics.median(monitor / cat for monitor, cat in runs)
    verdict = "holds them" if logged >= sent else "MISSES BYTES"
    print(f"  median ratio {ratio:.2f} (target >= 0.7); the log: {logged / 1e6:.1f} MB of at least "
          f"{sent / 1e6:.1f} MB sent: {verdict}")
    delays.sort()
    print(f"\nstamp delay at {PACED_RATE:,} B/s, {PACED_SECONDS:.0f} s: {len(delays)} of {lines_sent} lines logged")
    if delays:
        print(f"  median {statistics.median(delays):.0f} ms, p99 {delays[int(0.99 * (len(delays) - 1))]} ms, "
              f"max {delays[-1]} ms, min {delays[0]} ms (target <= 10 ms)")


if __name__ == "__main__":
    main()
