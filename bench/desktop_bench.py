"""What the real program costs on a desktop, and whether it keeps its port drained.

Run by scripts/desktop-bench.sh inside a private mount namespace, where /dev/ttyUSB9 is
a socat pty posing as an FT232R adapter, as in the end-to-end test. The program runs on
Xvfb (Mesa's software renderer) under openbox, connected to that port, and each case is
measured three times; the medians stand beside the targets. The program's environment
is this script's: LP_NUM_THREADS or GALLIUM_DRIVER set here reach its renderer.

How each figure is taken, from outside the program:
- CPU: utime + stime of /proc/<pid>/stat (every thread) over the interval, in cores.
- Wake-ups: the voluntary and involuntary context switches of every thread, summed
  from /proc/<pid>/task/*/status over the interval, a second.
- Frames drawn: DAMAGE events on the program's window. A frame puts its image (the whole,
  or on software GL only the rows that changed) into the window at once, so the events of
  one frame come within a few milliseconds of each other: each burst is a frame.
- Paced sending: numbered lines written every millisecond without blocking; what the
  pty does not take stays due. The device is held back while bytes stay due: the
  longest time a byte stayed due, and the time that any did.
- Bytes waiting: FIONREAD on the port's tty, opened here before the program connects
  (a tty's input queue is one for all who have it open), sampled before each write.
  The queue holds the newest bytes written, so the writer's log dates the oldest of
  them: the age of the oldest byte waiting, to within a millisecond (what socat has not
  yet passed on is the last write's bytes at most). The queue holds 4 KiB; what does
  not fit waits in the pipes behind it and, once they are full, holds the device back.
- Display stopped: SIGSTOP to Xvfb for 3 s, then SIGCONT, while the device sends. With
  the X server stopped the program can read nothing from it, so what its threads read
  (rchar of /proc/<pid>/io) is what it took from the port: the bytes waiting are those
  sent less those read, all the way from the device to the program. Once the display
  runs again the device sends a last, longer line, and the history must end with it.
- What the window shows: the history panel read back as one bit plane (the top bit of
  red: text is white, every background dark), its lines found as runs of inked pixel
  rows, each line's characters from how far its ink reaches (14 px a character).
- Latency: lines of changing length at 5 a second; for each, the first DAMAGE event on
  the history's rows after the write whose image shows the line as the panel's last,
  timed by the server's timestamp (milliseconds of the same monotonic clock).
- The plot: 1,000 lines a second of eight labelled values for 60 s, in the text view
  alone and then with "Plot" on (the store cleared before each); "Save plot data" then
  writes the samples, and its console line's count and the CSV's rows are set beside
  the lines sent. The program's home is a folder of the bench's own, so that the CSV
  lands there.
- Flood: bytes/s that the pty takes from a writer process (yes) that never pauses, from
  its /proc/<pid>/io, once the pipes between it and the reader are full: then what goes
  in is what the reader drains.
- Bursts: lines written as fast as the pty takes them, a random number of them, ending
  with a line of its own length at a random moment; then nothing, no input either: the
  time until the panel's last line is that line, looked for 0.5 s.
- First frame: a second program started without and with PORT (the adapter, while the
  measured one is not connected); from the moment its window is mapped to the first
  change of a pixel of its Connect button, each looked at every 10 ms.
"""

import argparse
import bisect
import re
import tempfile
import fcntl
import math
import os
import random
import select
import signal
import statistics
import struct
import subprocess
import termios
import threading
import time

from testkit import history_menu
from testkit import layout
from testkit import screen_text
from testkit import x_display
from testkit.adapter_case import PAST_THE_PURGE
from testkit.fake_machine import FakeMachine
from testkit.monitor_session import WAIT_SECONDS, MonitorSession
from testkit.processes import end_process, start_child
from testkit.virtual_adapter import VirtualAdapter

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
STOP_SECONDS = 3.0
STOP_LEAD_SECONDS = 1.0   # the device sends before the display stops, as one already streaming
LINE_PERIOD = 0.2         # the sporadic and the latency lines: 5 a second
SPORADIC_LINES = 50
LATENCY_LINES = 60
# Short lines, so that the panel fills and then scrolls before the history's byte limit
# keeps its length; no two in a row have the same length.
LATENCY_LENGTHS = (12, 18, 24, 30)
BURSTS = 30
BURST_LINES = (200, 2500)
BURST_SHOWN_SECONDS = 0.5
FIRST_FRAME_STARTS = 3
# Longer than any numbered line, so that it cannot be mistaken for one.
NEWEST_LINE = b"the newest line, sent once the display runs again " + b"z" * 20 + b"\n"
FRAME_PERIOD = 1 / 60  # the refresh period where the display's is unknown
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
WM_STATE_ICONIC = 3
SERIES_RATE = 1000  # the plot's lines a second, eight values each
SERIES_SECONDS = 60.0
PLOT_SAVED = re.compile(rb"^Saved the plot data to (.+\.csv) \((\d+) samples\)$")
CONNECTED = b"useSerial:: Successfully connected to COM1"
DISCONNECTED = b"useSerial:: Successfully disconnected from COM1"

HISTORY_BOTTOM = 676  # the panel's lowest pixel row is 675 (layout: y 44..676)
# A line's ink spans 24 pixel rows (descenders 2 px into the next line); the panel's last
# line, scrolled to the end, loses its descenders. Fewer rows than this are a line cut off.
LEAST_LINE_INK = 18


# -- the program's own counters -------------------------------------------------------

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def context_switches(pid):
    """Of every thread the process has now: each is a thread that went to sleep or was
    put off the CPU, and so woke again."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                total += sum(int(line.split()[1]) for line in status
                             if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total


def bytes_read(pid):
    with open(f"/proc/{pid}/io") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))


def bytes_waiting(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


def numbered_lines(first, count):
    return b"".join(b"%08d the quick brown fox jumps over the lazy dog\n" % n
                    for n in range(first, first + count))


def series_line(number):
    """Eight labelled values, as a sketch prints its sensors."""
    return b",".join(b"s%d:%d.%02d" % (k, (number * (k + 1)) % 1000, number % 100) for k in range(8)) + b"\n"


ESP_LEVELS = ((b"I", b"32"), (b"W", b"33"), (b"E", b"31"), (b"D", b"36"))


def esp_idf_lines(coloured):
    """Lines as ESP-IDF logs them (level, milliseconds, tag, message), each in its
    level's colour when coloured; the same text either way."""
    def make(first, count):
        lines = []
        for n in range(first, first + count):
            level, colour = ESP_LEVELS[n % len(ESP_LEVELS)]
            text = b"%s (%d) wifi: sta connected, channel %d, rssi -%d" % (level, n * 7, n % 13, n % 90)
            lines.append(b"\x1b[0;%sm%s\x1b[0m\r\n" % (colour, text) if coloured else text + b"\r\n")
        return b"".join(lines)
    return make


def line_of_length(number, length):
    """A line of length characters (and its line feed) that starts with its number."""
    text = b"%05d " % number
    return (text + b"abcdefghijklmnopqrstuvwxyz"[:length - len(text)]) + b"\n"


class Interval:
    """CPU, frames and wake-ups over a with block."""

    def __init__(self, pid, frames=None):
        self._pid, self._frames = pid, frames

    def _sample(self):
        return (time.monotonic(), cpu_seconds(self._pid), self._frames.frames if self._frames else 0,
                context_switches(self._pid))

    def __enter__(self):
        self._start = self._sample()
        return self

    def __exit__(self, *exc):
        self._end = self._sample()

    def figures(self):
        seconds = self._end[0] - self._start[0]
        rates = [(end - start) / seconds for start, end in zip(self._start[1:], self._end[1:])]
        return {"CPU, cores": rates[0], "frames/s": rates[1], "wake-ups/s": rates[2]}


# -- what the window shows ------------------------------------------------------------

# The damage reports of one frame come within this of each other; frames are at least a
# display refresh apart.
FRAME_BURST_MS = 3


class FrameCounter:
    """Frames the program puts into its window, counted from the X server's damage reports."""

    def __init__(self, display_name, window_id):
        self._connection = xdisplay.Display(display_name)
        self._connection.damage_query_version()
        window = self._connection.create_resource_object("window", window_id)
        window.damage_create(damage.DamageReportRawRectangles)
        self._connection.sync()
        self.frames = 0
        self._last_report = None  # server time (ms) of the newest damage report
        self._stopped = False
        self._thread = threading.Thread(target=self._count, daemon=True)
        self._thread.start()

    def _count(self):
        while not self._stopped:
            select.select([self._connection.fileno()], [], [], 0.1)
            while self._connection.pending_events():
                event = self._connection.next_event()
                if getattr(event, "area", None) is None:
                    continue
                if self._last_report is None or (event.timestamp - self._last_report) % 2 ** 32 > FRAME_BURST_MS:
                    self.frames += 1
                self._last_report = event.timestamp

    def close(self):
        self._stopped = True
        self._thread.join()
        self._connection.close()


class HistoryWatch:
    """The history panel's last line of text, and the damage reports on the panel's rows,
    on one connection of its own: a reply comes after every event that the server
    generated before it, so an image shows what the last damage report before it made."""

    def __init__(self, display_name, window_id):
        self._connection = xdisplay.Display(display_name)
        info = self._connection.display.info
        if info.image_byte_order != X.LSBFirst or info.bitmap_format_bit_order != X.LSBFirst:
            raise RuntimeError("the history is read as an LSB-first bitmap")
        self._connection.damage_query_version()
        self._window = self._connection.create_resource_object("window", window_id)
        self._window.damage_create(damage.DamageReportRawRectangles)
        visual = next(visual for depth in self._connection.screen().allowed_depths for visual in depth.visuals
                      if visual.visual_id == self._window.get_attributes().visual)
        self._red_top_bit = 1 << (visual.red_mask.bit_length() - 1)
        self._connection.sync()
        self._reports = []  # damage reports on the panel's rows taken off the connection, not yet used
        self.last_damage = None  # the server time (ms) of the newest report used

    def close(self):
        self._connection.close()

    def _collect(self):
        while self._connection.pending_events():
            event = self._connection.next_event()
            area = getattr(event, "area", None)
            if area is not None and area.y < HISTORY_BOTTOM and area.y + area.height > layout.HISTORY_TOP:
                self._reports.append(event)

    def take_damage(self, timeout=0.0):
        """Whether damage reports on the panel's rows have come; waits up to timeout for
        the first when none has. They are used up."""
        deadline = time.monotonic() + timeout
        self._collect()
        while not self._reports and (left := deadline - time.monotonic()) > 0:
            select.select([self._connection.fileno()], [], [], left)
            self._collect()
        if not self._reports:
            return False
        self.last_damage = self._reports[-1].timestamp
        self._reports.clear()
        return True

    def last_line(self):
        """The characters that the panel's last line of text shows, 0 when it shows none
        whole. The damage reports made before the image are used up: an event carries the
        sequence number of the last request of ours that the server had processed."""
        width, height = layout.HISTORY_RIGHT - layout.HISTORY_LEFT, HISTORY_BOTTOM - layout.HISTORY_TOP
        image = self._window.get_image(layout.HISTORY_LEFT, layout.HISTORY_TOP, width, height,
                                       X.XYPixmap, self._red_top_bit)
        self._collect()
        before = [event for event in self._reports if event.sequence_number != image.sequence_number]
        if before:
            self.last_damage = before[-1].timestamp
        self._reports = self._reports[len(before):]
        stride = len(image.data) // height
        rows = [int.from_bytes(image.data[row * stride:(row + 1) * stride], "little") for row in range(height)]
        bottom = max((row for row in range(height) if rows[row]), default=None)
        if bottom is None:
            return 0
        top = bottom
        while top > 0 and rows[top - 1]:
            top -= 1
        if bottom - top + 1 < LEAST_LINE_INK:
            return 0
        rightmost = max(rows[row].bit_length() - 1 for row in range(top, bottom + 1))
        return rightmost // layout.CHAR_WIDTH + 1

    def wait_for_last_line(self, columns, timeout):
        """Whether the panel's last line shows columns characters within timeout."""
        deadline = time.monotonic() + timeout
        while self.last_line() != columns:
            if time.monotonic() >= deadline:
                return False
            self.take_damage(min(0.1, deadline - time.monotonic()))
        return True


def milliseconds_after(stamp, seconds):
    """Server time stamp (ms, 32 bits) less the monotonic time seconds, in ms."""
    return ((stamp - seconds * 1000.0 + 2 ** 31) % 2 ** 32) - 2 ** 31


# -- the device -----------------------------------------------------------------------

class PacedDevice:
    """The device end sending numbered lines at a fixed rate; the port's queue watched."""

    def __init__(self, device_fd, port_fd, make_lines=numbered_lines):
        self._device, self._port = device_fd, port_fd
        self._make_lines = make_lines
        self._line = 0
        self._unsent = b""

    def send(self, rate, seconds, waiting=None):
        """Sends for seconds; how long the device was held back, the most bytes waiting and
        the oldest byte's age. waiting(bytes sent so far) tells the bytes waiting in place
        of the port's queue (and no age then)."""
        start = time.monotonic()
        due = sent = 0
        sent_ends, sent_times = [], []  # the writer's log: bytes sent so far, when
        most_waiting, oldest_age, most_held, held_seconds = 0, 0.0, 0, 0.0
        tick = last = start
        while (now := time.monotonic()) - start < seconds:
            if due > sent:
                held_seconds += now - last
            last = now
            if waiting is not None:
                most_waiting = max(most_waiting, waiting(sent))
            elif (queued := bytes_waiting(self._port)):
                most_waiting = max(most_waiting, queued)
                # The queue ends with the newest byte sent; its first byte was sent then.
                index = bisect.bisect_right(sent_ends, sent - queued)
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
        figures = {"held up, ms": 1000 * most_held / rate, "held back, s": held_seconds,
                   "most waiting": most_waiting}
        if waiting is None:
            figures["oldest waiting, ms"] = 1000 * oldest_age
        return figures

    def send_line(self, line):
        """The rest of the line being sent, then line, however long the pty takes them."""
        end = self._unsent.find(b"\n") + 1
        data, self._unsent = self._unsent[:end] + line, self._unsent[end:]
        while data:
            select.select([], [self._device], [], WAIT_SECONDS)
            try:
                data = data[os.write(self._device, data):]
            except BlockingIOError:
                pass

    def _write(self, count):
        if count <= 0:
            return 0
        while len(self._unsent) < count:
            self._unsent += self._make_lines(self._line, 100)
            self._line += 100
        try:
            written = os.write(self._device, self._unsent[:count])
        except BlockingIOError:
            return 0
        self._unsent = self._unsent[written:]
        return written


class ProgramBacklog:
    """Bytes sent that the program has not read, while the X server is stopped: its threads
    read nothing but the port then. Starts from the port's queue as it is now."""

    def __init__(self, pid, port_fd):
        self._pid = pid
        self._queued = bytes_waiting(port_fd)
        self._read = bytes_read(pid)

    def __call__(self, sent):
        return self._queued + sent - (bytes_read(self._pid) - self._read)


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


def percentile(values, fraction):
    """The nearest-rank percentile."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


# -- the runs -------------------------------------------------------------------------

def choose_first_port(session):
    session.click(*layout.PORT_COMBO)
    session.wait_until(lambda: screen_text.popup_at(session, layout.PORT_POPUP_MARGIN), "the port list open")
    session.click(*layout.PORT_FIRST_ENTRY)


def console_line(stream, line, after):
    """Waits for line among the stream's lines after the first after ones (a Windows
    program's lines end in CR); their count then."""
    lines = stream.wait_for(lambda lines: any(seen.rstrip(b"\r") == line for seen in lines[after:]))
    if lines is None:
        raise RuntimeError(f"the program did not write {line!r}: {stream.lines()}")
    return len(lines)


class Connection:
    """Connect and Disconnect pressed as a user does; the port chosen once."""

    def __init__(self, session):
        self._session = session
        self._out_seen = self._err_seen = 0
        listed = session.stdout.wait_for(lambda lines: any(b"com_ports_list size: 1" in line for line in lines))
        if listed is None:
            raise RuntimeError(f"the program did not list the adapter: {session.stdout.lines()}")
        choose_first_port(session)

    def connect(self):
        self._session.click(*layout.CONNECT)
        self._err_seen = console_line(self._session.stderr, CONNECTED, self._err_seen)
        self._session.move(*layout.NEUTRAL)
        time.sleep(PAST_THE_PURGE)

    def disconnect(self):
        self._session.click(*layout.DISCONNECT)
        self._out_seen = console_line(self._session.stdout, DISCONNECTED, self._out_seen)
        self._session.move(*layout.NEUTRAL)


CASES = ("first_frame", "unconnected", "idle", "paced", "stopped", "sporadic", "latency", "flood", "iconified",
         "bursts", "full paced", "full sporadic", "full stored", "plot text", "plot", "full plain log",
         "full coloured log")
STORED_LINES = 1_000_000


class Bench:
    def __init__(self, program, runs, cases):
        self._program = program
        self._runs = runs
        self._cases = cases

    def run(self):
        with x_display.VirtualDisplay() as display, FakeMachine() as machine:
            window_manager = start_child(["openbox", "--sm-disable"], env=display.env(),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                x_display.wait_for_window_manager(display)
                with VirtualAdapter(machine.work_dir, "monitor") as adapter, \
                        VirtualAdapter(machine.work_dir, "cat") as cat_adapter:
                    return self._measure(display, machine, adapter, cat_adapter)
            finally:
                end_process(window_manager)

    def _measure(self, display, machine, adapter, cat_adapter):
        machine.plug_adapter(adapter.port_link)
        port = os.open(adapter.port_link, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        cat_port = os.open(cat_adapter.port_link, os.O_RDONLY | os.O_NOCTTY)
        cat = start_child(["cat"], stdin=cat_port, stdout=subprocess.DEVNULL)
        os.close(cat_port)
        home = tempfile.TemporaryDirectory()
        session = MonitorSession(self._program, display,
                                 env={"HOME": home.name, "XDG_CONFIG_HOME": os.path.join(home.name, ".config")})
        try:
            connection = Connection(session)
            frames = FrameCounter(display.name, session.window.id)
            history = HistoryWatch(display.name, session.window.id)
            try:
                self._device = PacedDevice(adapter.device_fd, port)
                self._session, self._display, self._frames, self._history = session, display, frames, history
                self._adapter, self._cat_adapter, self._port = adapter, cat_adapter, port
                return [self._one_run(connection) for _ in range(self._runs)]
            finally:
                history.close()
                frames.close()
        finally:
            session.kill()
            end_process(cat)
            os.close(port)
            home.cleanup()

    def _one_run(self, connection):
        figures = {}
        if "first_frame" in self._cases:
            figures["first_frame"] = self._first_frame()
        time.sleep(SETTLE_SECONDS)
        if "unconnected" in self._cases:
            figures["unconnected"] = self._silent()
        connection.connect()
        time.sleep(SETTLE_SECONDS)
        self._figures = figures
        for case in self._cases:
            if case not in ("unconnected", "first_frame"):
                figures[case] = getattr(self, "_" + case.replace(" ", "_"))()
        connection.disconnect()
        return figures

    def _pid(self):
        return self._session.process.pid

    def _silent(self):
        with Interval(self._pid(), self._frames) as silent:
            time.sleep(MEASURE_SECONDS)
        return silent.figures()

    def _idle(self):
        return self._silent()

    def _paced(self):
        with Interval(self._pid(), self._frames) as paced:
            sending = self._device.send(PACED_RATE, MEASURE_SECONDS)
        return {**paced.figures(), **sending,
                "drained": wait_until_drained(self._port, timeout=FRAME_PERIOD * 6 + 0.2)}

    def _stopped(self):
        """The display stopped while the device streams: the device must not be held back,
        and once the display runs again the history ends with the newest line."""
        self._device.send(PACED_RATE, STOP_LEAD_SECONDS)
        server = self._display.server_pid
        os.kill(server, signal.SIGSTOP)
        try:
            sending = self._device.send(PACED_RATE, STOP_SECONDS, ProgramBacklog(self._pid(), self._port))
        finally:
            os.kill(server, signal.SIGCONT)
        resumed = time.monotonic()
        self._device.send_line(NEWEST_LINE)
        shown = self._history.wait_for_last_line(len(NEWEST_LINE) - 1, WAIT_SECONDS)
        shown_after = time.monotonic() - resumed
        if not wait_until_drained(self._port):
            raise RuntimeError("the program did not drain its port after the display ran again")
        return {"most waiting, KiB": sending["most waiting"] / 1024, "held back, s": sending["held back, s"],
                "held up, ms": sending["held up, ms"], "newest line shown": shown,
                "shown after, s": shown_after}

    def _sporadic(self):
        device = self._adapter
        with Interval(self._pid(), self._frames) as sporadic:
            start = time.monotonic()
            for number in range(SPORADIC_LINES):
                time.sleep(max(0.0, start + number * LINE_PERIOD - time.monotonic()))
                device.send(line_of_length(number, 52))
            time.sleep(max(0.0, start + SPORADIC_LINES * LINE_PERIOD - time.monotonic()))
        figures = sporadic.figures()
        return {"CPU, cores": figures["CPU, cores"],
                "frames per line": figures["frames/s"] * LINE_PERIOD, "wake-ups/s": figures["wake-ups/s"]}

    # -- the full-history view, beside the specified panel -------------------------------

    def _in_full_history(self, measure):
        """measure() with "Full history" on, chosen in the history's menu as a user does."""
        history_menu.choose(self._session, "Full history")
        time.sleep(SETTLE_SECONDS)
        try:
            return measure()
        finally:
            history_menu.choose(self._session, "Full history")
            time.sleep(SETTLE_SECONDS)

    def _ratio(self, figures, beside):
        """figures' CPU against the CPU of case beside, measured before in this run."""
        if beside in self._figures:
            figures[f"CPU / {beside}"] = figures["CPU, cores"] / max(self._figures[beside]["CPU, cores"], 1e-6)
        return figures

    def _full_paced(self):
        return self._ratio(self._in_full_history(self._paced), "paced")

    def _full_sporadic(self):
        """A line every 200 ms in the full-history view of an empty store (Clear empties it)."""
        self._session.click(*layout.CLEAR)
        self._session.move(*layout.NEUTRAL)
        return self._in_full_history(self._sporadic)

    def _full_stored(self):
        """The same with a million lines stored, sent as fast as the pty takes them first."""
        self._session.click(*layout.CLEAR)
        self._session.move(*layout.NEUTRAL)
        self._adapter.send_all(b"".join(b"%07d\n" % n for n in range(STORED_LINES)))
        if not wait_until_drained(self._port):
            raise RuntimeError("the program did not drain the stored lines")
        figures = self._ratio(self._in_full_history(self._sporadic), "full sporadic")
        self._session.click(*layout.CLEAR)
        self._session.move(*layout.NEUTRAL)
        return figures

    # -- the plot, beside the text view alone ---------------------------------------------

    def _send_series(self, seconds):
        """SERIES_RATE lines a second for seconds, paced, none dropped; the lines sent."""
        device = self._adapter.device_fd
        start = time.monotonic()
        lines = 0
        pending = b""
        total = int(SERIES_RATE * seconds)
        while lines < total or pending:
            due = min(int(SERIES_RATE * (time.monotonic() - start)), total)
            pending += b"".join(series_line(number) for number in range(lines, due))
            lines = max(lines, due)
            if pending:
                select.select([], [device], [], TICK_SECONDS)
                try:
                    pending = pending[os.write(device, pending):]
                except BlockingIOError:
                    pass
            time.sleep(TICK_SECONDS)
        return lines

    def _series_case(self):
        self._session.click(*layout.CLEAR)
        self._session.move(*layout.NEUTRAL)
        time.sleep(SETTLE_SECONDS)
        with Interval(self._pid(), self._frames) as sending:
            lines = self._send_series(SERIES_SECONDS)
        return {**sending.figures(), "lines sent": lines, "drained": wait_until_drained(self._port)}

    def _plot_text(self):
        return self._series_case()

    def _plot(self):
        history_menu.choose(self._session, "Plot")
        time.sleep(SETTLE_SECONDS)
        try:
            figures = self._ratio(self._series_case(), "plot text")
            time.sleep(SETTLE_SECONDS)
            seen = len(self._session.stdout.lines())
            history_menu.choose(self._session, "Save plot data", plot_on=True)
            lines = self._session.stdout.wait_for(lambda out: any(PLOT_SAVED.match(one) for one in out[seen:]))
            if lines is None:
                raise RuntimeError(f"no plot data saved: {self._session.stdout.lines()[seen:]}")
            path, count = next(PLOT_SAVED.match(one) for one in lines[seen:] if PLOT_SAVED.match(one)).groups()
            with open(path, "rb") as csv:
                rows = sum(1 for _ in csv) - 1
            figures["samples saved"] = int(count)
            figures["CSV rows - sent"] = rows - figures["lines sent"]
            return figures
        finally:
            history_menu.choose(self._session, "Plot", plot_on=True)
            time.sleep(SETTLE_SECONDS)

    def _log_lines(self, coloured):
        """ESP-IDF-like lines at the paced rate in the full-history view, from an empty store."""
        self._session.click(*layout.CLEAR)
        self._session.move(*layout.NEUTRAL)
        device = PacedDevice(self._adapter.device_fd, self._port, esp_idf_lines(coloured))

        def paced():
            with Interval(self._pid(), self._frames) as interval:
                sending = device.send(PACED_RATE, MEASURE_SECONDS)
            return {**interval.figures(), **sending,
                    "drained": wait_until_drained(self._port, timeout=FRAME_PERIOD * 6 + 0.2)}
        return self._in_full_history(paced)

    def _full_plain_log(self):
        return self._log_lines(False)

    def _full_coloured_log(self):
        return self._ratio(self._log_lines(True), "full plain log")

    def _latency(self):
        """Write to on screen, line by line: from the write to the first damage report after
        which the panel's last line is the line written."""
        self._session.click(*layout.CLEAR)
        self._session.move(*layout.NEUTRAL)
        time.sleep(SETTLE_SECONDS)
        history = self._history
        history.take_damage()
        latencies, missed = [], 0
        start = time.monotonic()
        for number in range(LATENCY_LINES):
            length = LATENCY_LENGTHS[number % len(LATENCY_LENGTHS)]
            time.sleep(max(0.0, start + number * LINE_PERIOD - time.monotonic()))
            history.take_damage()
            written = time.monotonic()
            self._adapter.send(line_of_length(number, length))
            # Looked for until shortly before the next line is due.
            deadline = written + LINE_PERIOD * 0.9
            shown = False
            while not shown and history.take_damage(deadline - time.monotonic()):
                shown = history.last_line() == length
            if shown:
                latencies.append(max(0.0, milliseconds_after(history.last_damage, written)))
            else:
                latencies.append(1000 * LINE_PERIOD * 0.9)
                missed += 1
        return {"p50, ms": percentile(latencies, 0.5), "p90, ms": percentile(latencies, 0.9),
                "p99, ms": percentile(latencies, 0.99), "max, ms": max(latencies), "not shown in 0.18 s": missed}

    def _flood(self):
        with Flood(self._adapter.device_fd) as monitor, Flood(self._cat_adapter.device_fd) as cat:
            time.sleep(FLOOD_FILL_SECONDS)
            start, monitor_start, cat_start = time.monotonic(), monitor.sent(), cat.sent()
            time.sleep(FLOOD_SECONDS)
            seconds = time.monotonic() - start
            monitor_rate = (monitor.sent() - monitor_start) / seconds
            cat_rate = (cat.sent() - cat_start) / seconds
        if not wait_until_drained(self._port):
            raise RuntimeError("the program did not drain its port after the flood")
        return {"monitor, B/s": monitor_rate, "cat, B/s": cat_rate, "monitor / cat": monitor_rate / cat_rate}

    def _first_frame_after_map(self, *args):
        """Seconds from the mapping of a second program's window to its first frame."""
        process = start_child([self._program, *args], env=self._display.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        connection = xdisplay.Display(self._display.name)
        try:
            def mapped():
                return next((window for window in x_display.find_windows(connection, x_display.WINDOW_TITLE)
                             if window.id != self._session.window.id
                             and window.get_attributes().map_state == X.IsViewable), None)
            window = x_display.wait_for(mapped, WAIT_SECONDS, step=0.01)
            if window is None:
                raise RuntimeError("the second program's window did not map")
            mapped_at = time.monotonic()
            unframed = x_display.pixel(window, *layout.CONNECT)
            if not x_display.wait_for(lambda: x_display.pixel(window, *layout.CONNECT) != unframed,
                                      WAIT_SECONDS, step=0.01):
                raise RuntimeError("the second program drew no frame")
            return time.monotonic() - mapped_at
        finally:
            connection.close()
            end_process(process)

    def _first_frame(self):
        without = [self._first_frame_after_map() for _ in range(FIRST_FRAME_STARTS)]
        with_port = [self._first_frame_after_map("/dev/ttyUSB9") for _ in range(FIRST_FRAME_STARTS)]
        return {"without PORT, s": statistics.median(without), "with PORT, s": statistics.median(with_port)}

    def _bursts(self):
        """Bursts that end at random moments: is the newest line drawn with no event?"""
        history = self._history
        generator = random.Random(BURSTS)
        drawn, slowest, line = 0, 0.0, 0
        for number in range(BURSTS):
            count = generator.randint(*BURST_LINES)
            length = LATENCY_LENGTHS[number % len(LATENCY_LENGTHS)]
            burst = numbered_lines(line, count) + line_of_length(number, length)
            line += count
            self._device.send_line(burst)
            ended = time.monotonic()
            if history.wait_for_last_line(length, BURST_SHOWN_SECONDS):
                drawn += 1
                slowest = max(slowest, time.monotonic() - ended)
            time.sleep(generator.uniform(0.05, 0.3))
        if not wait_until_drained(self._port):
            raise RuntimeError("the program did not drain its port after the bursts")
        return {"ends drawn in 0.5 s": drawn, "of bursts": BURSTS, "slowest drawn, s": slowest}

    def _iconified(self):
        self._iconify()
        time.sleep(SETTLE_SECONDS)
        with Interval(self._pid(), self._frames) as iconified:
            sending = self._device.send(ICONIFIED_RATE, MEASURE_SECONDS)
        self._restore()
        if not wait_until_drained(self._port):
            raise RuntimeError("the program did not drain its port once restored")
        time.sleep(SETTLE_SECONDS)
        return {"CPU, cores": iconified.figures()["CPU, cores"], **sending}

    def _xdotool(self, *args):
        session = self._session
        subprocess.run(["xdotool", *args, str(session.window.id)], env=session.display.env(),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT_SECONDS)

    def _iconify(self):
        session = self._session
        self._xdotool("windowminimize", "--sync")
        wm_state = session.connection.intern_atom("WM_STATE")

        def iconic():
            state = session.window.get_full_property(wm_state, X.AnyPropertyType)
            return state is not None and state.value[0] == WM_STATE_ICONIC
        session.wait_until(iconic, "itself iconified")

    def _restore(self):
        session = self._session
        self._xdotool("windowactivate", "--sync")
        session.wait_until(lambda: session.window.get_attributes().map_state == X.IsViewable,
                           "itself restored")
        session.move(*layout.NEUTRAL)


# -- the report -----------------------------------------------------------------------

def at_most(limit):
    return lambda value: value <= limit


def at_least(limit):
    return lambda value: value >= limit


FRAME_PERIOD_MS = 1000 * FRAME_PERIOD
# What is printed, case by case: (heading, case, [(figure, target, test of the median)]).
SECTIONS = [
    (f"not connected, {MEASURE_SECONDS:.0f} s", "unconnected", [
        ("CPU, cores", "", None),
        ("frames/s", "", None),
        ("wake-ups/s", "<= 10", at_most(10))]),
    (f"connected, silent port, {MEASURE_SECONDS:.0f} s", "idle", [
        ("CPU, cores", "<= 0.01", at_most(0.01)),
        ("frames/s", "", None),
        ("wake-ups/s", "<= 10", at_most(10))]),
    (f"receiving {PACED_RATE:,} B/s, {MEASURE_SECONDS:.0f} s", "paced", [
        ("CPU, cores", "<= 0.35", at_most(0.35)),
        ("frames/s", "30 to 60", lambda value: 30 <= value <= 60),
        ("held up, ms", "0: no byte lost", at_most(0.5)),
        ("most waiting", "", None),
        ("oldest waiting, ms", f"<= {FRAME_PERIOD_MS:.1f}", at_most(FRAME_PERIOD_MS)),
        ("drained", "yes, at the end", bool)]),
    (f"display stopped {STOP_SECONDS:.0f} s, receiving {PACED_RATE:,} B/s", "stopped", [
        ("most waiting, KiB", "<= 16", at_most(16)),
        ("held back, s", "0: never", at_most(0.001)),
        ("held up, ms", "", None),
        ("newest line shown", "yes, at the end", bool),
        ("shown after, s", "", None)]),
    (f"one line every {LINE_PERIOD * 1000:.0f} ms, {SPORADIC_LINES * LINE_PERIOD:.0f} s", "sporadic", [
        ("CPU, cores", "<= 0.03", at_most(0.03)),
        ("frames per line", "1", lambda value: abs(value - 1) <= 0.05),
        ("wake-ups/s", "", None)]),
    (f"write to on screen, {1 / LINE_PERIOD:.0f} lines/s, {LATENCY_LINES} lines", "latency", [
        ("p50, ms", "", None),
        ("p90, ms", "", None),
        ("p99, ms", f"<= {FRAME_PERIOD_MS:.1f}", at_most(FRAME_PERIOD_MS)),
        ("max, ms", "", None),
        ("not shown in 0.18 s", "0", at_most(0))]),
    (f"flood, {FLOOD_SECONDS:.0f} s", "flood", [
        ("monitor, B/s", "", None),
        ("cat, B/s", "", None),
        ("monitor / cat", ">= 0.9", at_least(0.9))]),
    (f"a second program's first frame after its window maps, median of {FIRST_FRAME_STARTS}", "first_frame", [
        ("without PORT, s", "<= 0.8", at_most(0.8)),
        ("with PORT, s", "<= 0.8", at_most(0.8))]),
    (f"{BURSTS} bursts of {BURST_LINES[0]} to {BURST_LINES[1]} lines ending at random moments", "bursts", [
        ("ends drawn in 0.5 s", f"{BURSTS}: all", at_least(BURSTS)),
        ("of bursts", "", None),
        ("slowest drawn, s", "", None)]),
    (f"iconified under openbox, receiving {ICONIFIED_RATE:,} B/s, {MEASURE_SECONDS:.0f} s", "iconified", [
        ("CPU, cores", "<= 0.05", at_most(0.05)),
        ("held up, ms", "0", at_most(0.5)),
        ("most waiting", "", None),
        ("oldest waiting, ms", f"<= {FRAME_PERIOD_MS:.1f}", at_most(FRAME_PERIOD_MS))]),
    (f"full-history view, receiving {PACED_RATE:,} B/s, {MEASURE_SECONDS:.0f} s", "full paced", [
        ("CPU, cores", "", None),
        ("CPU / paced", "<= 1.2", at_most(1.2)),
        ("frames/s", "30 to 60", lambda value: 30 <= value <= 60),
        ("held up, ms", "0: no byte lost", at_most(0.5)),
        ("drained", "yes, at the end", bool)]),
    (f"full-history view, empty store, a line every {LINE_PERIOD * 1000:.0f} ms", "full sporadic", [
        ("CPU, cores", "", None),
        ("frames per line", "1", lambda value: abs(value - 1) <= 0.05)]),
    (f"full-history view, ESP-IDF-like log without colour, {PACED_RATE:,} B/s", "full plain log", [
        ("CPU, cores", "", None),
        ("frames/s", "30 to 60", lambda value: 30 <= value <= 60),
        ("held up, ms", "0: no byte lost", at_most(0.5))]),
    (f"full-history view, the same log coloured, {PACED_RATE:,} B/s", "full coloured log", [
        ("CPU, cores", "", None),
        ("CPU / full plain log", "<= 1.1", at_most(1.1)),
        ("frames/s", "30 to 60", lambda value: 30 <= value <= 60),
        ("held up, ms", "0: no byte lost", at_most(0.5))]),
    (f"full-history view, {STORED_LINES:,} lines stored, a line every {LINE_PERIOD * 1000:.0f} ms", "full stored", [
        ("CPU, cores", "", None),
        ("CPU / full sporadic", "<= 1.2", at_most(1.2)),
        ("frames per line", "1", lambda value: abs(value - 1) <= 0.05)]),
    (f"text view alone, {SERIES_RATE:,} lines/s of 8 series, {SERIES_SECONDS:.0f} s", "plot text", [
        ("CPU, cores", "", None),
        ("frames/s", "", None),
        ("drained", "yes, at the end", bool)]),
    (f"plot on, {SERIES_RATE:,} lines/s of 8 series, {SERIES_SECONDS:.0f} s", "plot", [
        ("CPU, cores", "", None),
        ("CPU / plot text", "<= 1.2", at_most(1.2)),
        ("frames/s", ">= 30", at_least(30)),
        ("lines sent", "", None),
        ("samples saved", "", None),
        ("CSV rows - sent", "0: no sample lost", lambda value: value == 0),
        ("drained", "yes, at the end", bool)]),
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


def print_table(runs, sections):
    print(f"  {'':<20}" + "".join(f"{'run ' + str(n + 1):>9}" for n in range(len(runs)))
          + f"{'median':>9}   target")
    for heading, case, figures in sections:
        if case not in runs[0]:
            continue
        print(heading)
        for figure, target, meets in figures:
            values = [run[case][figure] for run in runs]
            middle = median(values)
            verdict = "" if meets is None else ("meets" if meets(middle) else "misses")
            print(f"  {figure:<20}" + "".join(f"{shown(value):>9}" for value in values)
                  + f"{shown(middle):>9}   {target:<18}{verdict}".rstrip())


def renderer_settings():
    settings = [f"{name}={os.environ[name]}" for name in ("LP_NUM_THREADS", "GALLIUM_DRIVER") if name in os.environ]
    return ", ".join(settings) or "none set"


def report(program, runs, load):
    print(f"{program}\non Xvfb (Mesa software GL) under openbox, connected to /dev/ttyUSB9, a socat pty.")
    print(f"Renderer settings in its environment: {renderer_settings()}.")
    print(f"Load average before and after: {load[0]} and {load[1]}. Bytes waiting: in the port's queue,")
    print("with the display stopped all the way from the device to the program.\n")
    print_table(runs, SECTIONS)


def load_average():
    with open("/proc/loadavg") as load:
        return load.read().split()[0]


def main():
    parser = argparse.ArgumentParser(description="The real program's costs on a desktop.")
    parser.add_argument("--runs", type=int, default=RUNS)
    parser.add_argument("--cases", default=",".join(CASES),
                        help=f"the cases to run, comma-separated, of: {', '.join(CASES)}")
    parser.add_argument("program")
    options = parser.parse_args()
    cases = [case for case in options.cases.split(",") if case]
    unknown = set(cases) - set(CASES)
    if unknown:
        parser.error(f"no such case: {', '.join(sorted(unknown))}")
    load_before = load_average()
    runs = Bench(options.program, options.runs, [case for case in CASES if case in cases]).run()
    report(options.program, runs, (load_before, load_average()))


if __name__ == "__main__":
    main()
