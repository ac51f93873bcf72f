"""What the real program costs on a desktop, and whether it keeps its port drained.

Run by scripts/desktop-bench.sh inside a private mount namespace, where /dev/ttyUSB9 is
a socat pty posing as an FT232R adapter, as in the end-to-end test. The program runs on
Xvfb (Mesa's software renderer) under openbox, connected to that port, and each case is
measured three times; the medians stand beside the targets.

How each figure is taken, from outside the program:
- CPU: utime + stime of /proc/<pid>/stat (every thread) over the interval, in cores.
- Frames drawn: DAMAGE events on the program's window. A buffer swap puts the whole
  image into the window, so each event that begins at the window's top row is a frame.
- Paced sending: numbered lines written every millisecond without blocking; what the
  pty does not take stays due, and the longest time a byte stayed due is how long the
  device was held up.
- Bytes waiting: FIONREAD on the port's tty, opened here before the program connects
  (a tty's input queue is one for all who have it open), sampled before each write.
  The queue holds the newest bytes written, so the writer's log dates the oldest of
  them: the age of the oldest byte waiting, to within a millisecond (what socat has not
  yet passed on is the last write's bytes at most). The queue holds 4 KiB; what does
  not fit waits in the pipes behind it and, once they are full, holds the device up.
- Flood: bytes/s that the pty takes from a writer process (yes) that never pauses, from
  its /proc/<pid>/io, once the pipes between it and the reader are full: then what goes
  in is what the reader drains.
"""

import bisect
import fcntl
import os
import select
import statistics
import struct
import subprocess
import sys
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import layout  # noqa: E402
import screen_text  # noqa: E402
import x_display  # noqa: E402
from fake_machine import FakeMachine  # noqa: E402
from monitor_session import WAIT_SECONDS, MonitorSession  # noqa: E402
from processes import end_process, start_child  # noqa: E402
from virtual_adapter import VirtualAdapter  # noqa: E402

from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.ext import damage  # noqa: E402

RUNS = 3
MEASURE_SECONDS = 10.0
FLOOD_SECONDS = 5.0
FLOOD_FILL_SECONDS = 1.0  # until the pipes between writer and reader are full
SETTLE_SECONDS = 1.0      # after a change, for the frames that settle the GUI
TICK_SECONDS = 0.001
PACED_RATE = 200_000
ICONIFIED_RATE = 20_000
FRAME_PERIOD = 1 / 60  # the refresh period where the display's is unknown
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
WM_STATE_ICONIC = 3


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def bytes_waiting(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


def numbered_lines(first, count):
    return b"".join(b"%08d the quick brown fox jumps over the lazy dog\n" % n
                    for n in range(first, first + count))


class FrameCounter:
    """Frames the program puts into its window, counted from the X server's damage reports."""

    def __init__(self, display_name, window_id):
        self._connection = xdisplay.Display(display_name)
        self._connection.damage_query_version()
        window = self._connection.create_resource_object("window", window_id)
        window.damage_create(damage.DamageReportRawRectangles)
        self._connection.sync()
        self.frames = 0
        self._stopped = False
        self._thread = threading.Thread(target=self._count, daemon=True)
        self._thread.start()

    def _count(self):
        while not self._stopped:
            select.select([self._connection.fileno()], [], [], 0.1)
            while self._connection.pending_events():
                area = getattr(self._connection.next_event(), "area", None)
                if area is not None and area.y == 0:
                    self.frames += 1

    def close(self):
        self._stopped = True
        self._thread.join()
        self._connection.close()


class PacedDevice:
    """The device end sending numbered lines at a fixed rate; the port's queue watched."""

    def __init__(self, device_fd, port_fd):
        self._device, self._port = device_fd, port_fd
        self._line = 0
        self._unsent = b""

    def send(self, rate, seconds):
        """Sends for seconds; what the pty took, the largest queue, the oldest byte's age."""
        start = time.monotonic()
        due = sent = 0
        sent_ends, sent_times = [], []  # the writer's log: bytes sent so far, when
        most_waiting, oldest_age, most_held = 0, 0.0, 0
        tick = start
        while (now := time.monotonic()) - start < seconds:
            waiting = bytes_waiting(self._port)
            most_waiting = max(most_waiting, waiting)
            if waiting:
                # The queue ends with the newest byte sent; its first byte was sent then.
                index = bisect.bisect_right(sent_ends, sent - waiting)
                if index < len(sent_times):
                    oldest_age = max(oldest_age, now - sent_times[index])
            due = int(rate * (now - start))
            written = self._write(due - sent)
            if written:
                sent += written
                sent_ends.append(sent)
                sent_times.append(time.monotonic())
            most_held = max(most_held, due - sent)
            tick += TICK_SECONDS
            time.sleep(max(0.0, tick - time.monotonic()))
        return {"held up, ms": 1000 * most_held / rate, "most waiting": most_waiting,
                "oldest waiting, ms": 1000 * oldest_age}

    def _write(self, count):
        if count <= 0:
            return 0
        while len(self._unsent) < count:
            self._unsent += numbered_lines(self._line, 100)
            self._line += 100
        try:
            written = os.write(self._device, self._unsent[:count])
        except BlockingIOError:
            return 0
        self._unsent = self._unsent[written:]
        return written


class Flood:
    """A writer process sending to a device end as fast as its pty takes the bytes."""

    def __init__(self, device_fd):
        blocking_end = os.open(os.ttyname(device_fd), os.O_WRONLY | os.O_NOCTTY)
        self._writer = start_child(["yes", "the quick brown fox jumps over the lazy dog"],
                                   stdout=blocking_end, stderr=subprocess.DEVNULL)
        os.close(blocking_end)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        end_process(self._writer)

    def sent(self):
        with open(f"/proc/{self._writer.pid}/io") as io:
            return next(int(line.split()[1]) for line in io if line.startswith("wchar:"))


def wait_until_drained(port_fd, timeout=30.0):
    """Once the queue has stayed empty for 0.2 s (the pipes behind it drain into it)."""
    deadline = time.monotonic() + timeout
    empty_since = None
    while time.monotonic() < deadline:
        if bytes_waiting(port_fd):
            empty_since = None
        elif empty_since is None:
            empty_since = time.monotonic()
        elif time.monotonic() - empty_since >= 0.2:
            return True
        time.sleep(0.01)
    return False


class Bench:
    def __init__(self, program):
        self._program = program

    def run(self):
        with x_display.VirtualDisplay() as display, FakeMachine() as machine:
            window_manager = start_child(["openbox", "--sm-disable"], env=display.env(),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                self._wait_for_window_manager(display)
                with VirtualAdapter(machine.work_dir, "monitor") as adapter, \
                        VirtualAdapter(machine.work_dir, "cat") as cat_adapter:
                    return self._measure(display, machine, adapter, cat_adapter)
            finally:
                end_process(window_manager)

    def _wait_for_window_manager(self, display):
        connection = xdisplay.Display(display.name)
        try:
            check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
            root = connection.screen().root
            if not x_display.wait_for(lambda: root.get_full_property(check, X.AnyPropertyType)):
                raise RuntimeError("openbox did not start")
        finally:
            connection.close()

    def _measure(self, display, machine, adapter, cat_adapter):
        machine.plug_adapter(adapter.port_link)
        port = os.open(adapter.port_link, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        cat_port = os.open(cat_adapter.port_link, os.O_RDONLY | os.O_NOCTTY)
        cat = start_child(["cat"], stdin=cat_port, stdout=subprocess.DEVNULL)
        os.close(cat_port)
        session = MonitorSession(self._program, display)
        try:
            self._connect(session)
            frames = FrameCounter(display.name, session.window.id)
            try:
                device = PacedDevice(adapter.device_fd, port)
                return [self._one_run(session, frames, device, adapter, cat_adapter, port)
                        for _ in range(RUNS)]
            finally:
                frames.close()
        finally:
            session.kill()
            end_process(cat)
            os.close(port)

    def _connect(self, session):
        if session.stdout.wait_for(lambda lines: b"com_ports_list size: 1" in lines) is None:
            raise RuntimeError(f"the program did not list the adapter: {session.stdout.lines()}")
        session.click(*layout.PORT_COMBO)
        session.wait_until(lambda: screen_text.popup_at(session, layout.PORT_POPUP_MARGIN),
                           "the port list open")
        session.click(*layout.PORT_FIRST_ENTRY)
        connected = b"useSerial:: Successfully connected to COM1"
        session.click(*layout.CONNECT)
        if session.stderr.wait_for(lambda lines: connected in lines) is None:
            raise RuntimeError(f"the program did not connect: {session.stderr.lines()}")
        session.move(*layout.NEUTRAL)

    def _one_run(self, session, frames, device, adapter, cat_adapter, port):
        pid = session.process.pid
        figures = {}
        time.sleep(SETTLE_SECONDS)
        with Interval(pid, frames) as idle:
            time.sleep(MEASURE_SECONDS)
        figures["idle"] = idle.figures()

        with Interval(pid, frames) as paced:
            sending = device.send(PACED_RATE, MEASURE_SECONDS)
        figures["paced"] = {**paced.figures(), **sending,
                            "drained": wait_until_drained(port, timeout=FRAME_PERIOD * 6 + 0.2)}

        figures["flood"] = self._flood(adapter, cat_adapter)
        if not wait_until_drained(port):
            raise RuntimeError("the program did not drain its port after the flood")

        self._iconify(session)
        time.sleep(SETTLE_SECONDS)
        with Interval(pid, frames) as iconified:
            sending = device.send(ICONIFIED_RATE, MEASURE_SECONDS)
        figures["iconified"] = {"CPU, cores": iconified.figures()["CPU, cores"], **sending}
        self._restore(session)
        if not wait_until_drained(port):
            raise RuntimeError("the program did not drain its port once restored")
        return figures

    def _flood(self, adapter, cat_adapter):
        with Flood(adapter.device_fd) as monitor, Flood(cat_adapter.device_fd) as cat:
            time.sleep(FLOOD_FILL_SECONDS)
            start, monitor_start, cat_start = time.monotonic(), monitor.sent(), cat.sent()
            time.sleep(FLOOD_SECONDS)
            seconds = time.monotonic() - start
            monitor_rate = (monitor.sent() - monitor_start) / seconds
            cat_rate = (cat.sent() - cat_start) / seconds
        return {"monitor, B/s": monitor_rate, "cat, B/s": cat_rate, "monitor / cat": monitor_rate / cat_rate}

    def _xdotool(self, session, *args):
        subprocess.run(["xdotool", *args, str(session.window.id)], env=session.display.env(),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT_SECONDS)

    def _iconify(self, session):
        self._xdotool(session, "windowminimize", "--sync")
        wm_state = session.connection.intern_atom("WM_STATE")

        def iconic():
            state = session.window.get_full_property(wm_state, X.AnyPropertyType)
            return state is not None and state.value[0] == WM_STATE_ICONIC
        session.wait_until(iconic, "itself iconified")

    def _restore(self, session):
        self._xdotool(session, "windowactivate", "--sync")
        session.wait_until(lambda: session.window.get_attributes().map_state == X.IsViewable,
                           "itself restored")


class Interval:
    """CPU and frames over a with block."""

    def __init__(self, pid, frames):
        self._pid, self._frames = pid, frames

    def __enter__(self):
        self._start = (time.monotonic(), cpu_seconds(self._pid), self._frames.frames)
        return self

    def __exit__(self, *exc):
        self._end = (time.monotonic(), cpu_seconds(self._pid), self._frames.frames)

    def figures(self):
        seconds = self._end[0] - self._start[0]
        return {"CPU, cores": (self._end[1] - self._start[1]) / seconds,
                "frames/s": (self._end[2] - self._start[2]) / seconds}


def at_most(limit):
    return lambda value: value <= limit


FRAME_PERIOD_MS = 1000 * FRAME_PERIOD
# What is printed, case by case: (heading, case, [(figure, target, test of the median)]).
SECTIONS = [
    (f"connected, silent port, {MEASURE_SECONDS:.0f} s", "idle", [
        ("CPU, cores", "<= 0.02", at_most(0.02)),
        ("frames/s", "", None)]),
    (f"receiving {PACED_RATE:,} B/s, {MEASURE_SECONDS:.0f} s", "paced", [
        ("CPU, cores", "<= 1", at_most(1)),
        ("frames/s", "<= 60", at_most(60)),
        ("held up, ms", "0: no byte lost", at_most(0.5)),
        ("most waiting", "", None),
        ("oldest waiting, ms", f"<= {FRAME_PERIOD_MS:.1f}", at_most(FRAME_PERIOD_MS)),
        ("drained", "yes, at the end", bool)]),
    (f"flood, {FLOOD_SECONDS:.0f} s", "flood", [
        ("monitor, B/s", "", None),
        ("cat, B/s", "", None),
        ("monitor / cat", ">= 0.5", lambda value: value >= 0.5)]),
    (f"iconified under openbox, receiving {ICONIFIED_RATE:,} B/s, {MEASURE_SECONDS:.0f} s", "iconified", [
        ("CPU, cores", "<= 0.05", at_most(0.05)),
        ("held up, ms", "0", at_most(0.5)),
        ("most waiting", "", None),
        ("oldest waiting, ms", f"<= {FRAME_PERIOD_MS:.1f}", at_most(FRAME_PERIOD_MS))]),
]


def shown(value):
    if isinstance(value, bool):
        return "yes" if value else "no"
    if abs(value) >= 100_000:
        return f"{value / 1e6:.2f} M"
    if abs(value) >= 100:
        return f"{value:.0f}"
    return f"{value:.3f}" if abs(value) < 10 else f"{value:.1f}"


def median(values):
    if all(isinstance(value, bool) for value in values):
        return all(values)
    return statistics.median(values)


def report(program, runs, load):
    print(f"{program}\non Xvfb (Mesa software GL) under openbox, connected to /dev/ttyUSB9, a socat pty.")
    print(f"Load average before and after: {load[0]} and {load[1]}. Bytes waiting: in the port's queue.\n")
    print(f"  {'':<20}" + "".join(f"{'run ' + str(n + 1):>9}" for n in range(len(runs)))
          + f"{'median':>9}   target")
    for heading, case, figures in SECTIONS:
        print(heading)
        for figure, target, meets in figures:
            values = [run[case][figure] for run in runs]
            middle = median(values)
            verdict = "" if meets is None else ("meets" if meets(middle) else "misses")
            print(f"  {figure:<20}" + "".join(f"{shown(value):>9}" for value in values)
                  + f"{shown(middle):>9}   {target:<18}{verdict}".rstrip())


def load_average():
    with open("/proc/loadavg") as load:
        return load.read().split()[0]


def main():
    program = sys.argv[1]
    load_before = load_average()
    runs = Bench(program).run()
    report(program, runs, (load_before, load_average()))


if __name__ == "__main__":
    main()
