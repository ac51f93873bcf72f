"""The first CJK line in the real program, as a user meets it: numbered lines stream at
200,000 B/s, then a line of thirteen CJK characters arrives, the first text of the program's
run that the built-in font lacks glyphs for. Each run is a program started anew (a second
CJK line finds the fonts found already), on Xvfb under openbox, connected at start to
/dev/ttyUSB9, a socat pty posing as an FT232R adapter, in the private mount namespace that
scripts/glyph-frame-bench.sh makes.

How each figure is taken:
- Frames: bench/frame_times_shim.so is preloaded; for every buffer swap it writes when the
  loop's wait returned and when the swap did. A frame's time is the one between: how long
  it held the window's thread, its rendering (software GL) included.
- Longest frame after the CJK line: of the frames that began after the line was written,
  until the device streams again.
- Median frame while streaming: of the frames in the second before the line.
- Glyphs drawn after: from the write to the first damage report after which the history
  panel's last line reaches 24 to 26 columns: the line drawn with its two-column glyphs (as
  boxes it reaches 13, a numbered line 53).
- Random CJK: then lines of 20 CJK characters drawn at random stream at 20,000 B/s for 5 s,
  thousands of new glyphs, so that the atlas is built anew again and again as it grows: the
  longest and the median frame while they stream.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop_bench  # noqa: E402
from desktop_bench import HistoryWatch, PacedDevice, milliseconds_after  # noqa: E402
from testkit import x_display  # noqa: E402
from testkit.fake_machine import FakeMachine  # noqa: E402
from testkit.monitor_session import MonitorSession  # noqa: E402
from testkit.processes import end_process, start_child  # noqa: E402
from testkit.virtual_adapter import VirtualAdapter  # noqa: E402


RUNS = 5
RATE = 200_000
STREAM_SECONDS = 2.0
BEFORE_SECONDS = 1.0
GLYPHS_SECONDS = 2.0  # looked for this long after the line
CJK_LINE = "中文日本語のテスト行です、".encode()
CJK_COLUMNS = 24  # the ink of the last, U+3001, ends in the first of its two columns; a numbered line has 53
TARGET_MS = 20.0
MANY_RATE = 20_000  # B/s of random CJK lines, some 300 new characters a second at first
MANY_SECONDS = 5.0
# The CJK glyphs' ink, and the boxes', spans fewer pixel rows than a Latin line's.
desktop_bench.LEAST_LINE_INK = 8


def random_cjk_lines(first, count):
    """Lines of 20 CJK characters drawn at random, the same for the same line numbers."""
    lines = []
    for number in range(first, first + count):
        pick = random.Random(number)
        lines.append("".join(chr(pick.randrange(0x4E00, 0xA000)) for _ in range(20)).encode() + b"\n")
    return b"".join(lines)


def frames_of(path):
    with open(path) as times:
        return [tuple(float(value) for value in line.split()) for line in times if line.strip()]


def one_run(program, shim, display, adapter):
    port = os.open(adapter.port_link, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    home = tempfile.TemporaryDirectory()
    times = os.path.join(home.name, "frames")
    session = MonitorSession(program, display, args=["/dev/ttyUSB9", "115200"],
                             env={"HOME": home.name, "LD_PRELOAD": shim, "FRAME_TIMES": times})
    try:
        connected = session.stderr.wait_for(lambda lines: any(b"Successfully connected" in line for line in lines))
        if connected is None:
            raise RuntimeError(f"the program did not connect: {session.stderr.lines()}")
        history = HistoryWatch(display.name, session.window.id)
        try:
            device = PacedDevice(adapter.device_fd, port)
            device.send(RATE, STREAM_SECONDS)
            history.take_damage()
            written = time.monotonic()
            device.send_line(b"\n" + CJK_LINE + b"\n")
            glyphs_ms = None
            deadline = written + GLYPHS_SECONDS
            while glyphs_ms is None and history.take_damage(deadline - time.monotonic()):
                if CJK_COLUMNS <= history.last_line() <= CJK_COLUMNS + 2:
                    glyphs_ms = milliseconds_after(history.last_damage, written)
            resumed = time.monotonic()
            device.send(RATE, 0.5)
            many_from = time.monotonic()
            PacedDevice(adapter.device_fd, port, random_cjk_lines).send(MANY_RATE, MANY_SECONDS)
            many_to = time.monotonic()
        finally:
            history.close()
    finally:
        # Closed as a user closes it, so that it frees its port (killed, it may leave the
        # port's tty exclusive for the next run).
        try:
            session.close()
        finally:
            os.close(port)
    frames = frames_of(times)
    home.cleanup()
    after = [end - start for start, end in frames if written <= start < resumed]
    before = [end - start for start, end in frames if written - BEFORE_SECONDS <= start < written]
    many = [end - start for start, end in frames if many_from <= start < many_to]
    if not after or not before or not many:
        raise RuntimeError(f"no frames recorded around the CJK line: {len(before)} before, {len(after)} after")
    return {"longest frame after the CJK line, ms": 1000 * max(after),
            "median frame while streaming, ms": 1000 * statistics.median(before),
            "frames until the glyphs": len([1 for start, _ in frames if written <= start < resumed]),
            "glyphs drawn after, ms": glyphs_ms if glyphs_ms is not None else float("nan"),
            "longest frame, random CJK, ms": 1000 * max(many),
            "median frame, random CJK, ms": 1000 * statistics.median(many)}


def main():
    parser = argparse.ArgumentParser(description="The first CJK line's frames in the real program.")
    parser.add_argument("--runs", type=int, default=RUNS)
    parser.add_argument("program")
    parser.add_argument("shim")
    options = parser.parse_args()
    runs = []
    # UUCP lock files of its own in this mount namespace: another program's LCK..ttyUSB9 on this
    # machine (a test of lock files under way) would keep the monitor off the fake adapter.
    subprocess.run(["mount", "-t", "tmpfs", "glyph-bench-locks", "/run/lock"], check=True)
    with x_display.VirtualDisplay() as display, FakeMachine() as machine:
        window_manager = start_child(["openbox", "--sm-disable"], env=display.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            x_display.wait_for_window_manager(display)
            with VirtualAdapter(machine.work_dir, "monitor") as adapter:
                machine.plug_adapter(adapter.port_link)
                for _ in range(options.runs):
                    runs.append(one_run(options.program, options.shim, display, adapter))
        finally:
            end_process(window_manager)
    print(f"{options.program}\non Xvfb (Mesa software GL) under openbox; {RATE:,} B/s of numbered lines, "
          f"then a line of {len(CJK_LINE.decode())} CJK characters; {options.runs} runs, each a new program.\n")
    print(f"  {'':<40}" + "".join(f"{'run ' + str(n + 1):>9}" for n in range(len(runs))) + f"{'median':>9}")
    for figure in runs[0]:
        values = [run[figure] for run in runs]
        print(f"  {figure:<40}" + "".join(f"{value:>9.1f}" for value in values)
              + f"{statistics.median(values):>9.1f}")
    longest = statistics.median(run["longest frame after the CJK line, ms"] for run in runs)
    print(f"\nThe first CJK line's frame: {longest:.1f} ms, target <= {TARGET_MS:.0f} ms: "
          + ("meets" if longest <= TARGET_MS else "misses"))


if __name__ == "__main__":
    main()
