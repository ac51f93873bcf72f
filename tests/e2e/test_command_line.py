"""The real program started from the command line, end to end on the pty adapter: a
port and rate named connect by themselves, Enter sends with the end of line chosen, the
log keeps every byte, a port named before it is there is connected once it appears,
timestamps show; help, version, the list and usage errors open no window.
"""

import datetime
import os
import re
import select
import signal
import struct
import subprocess
import time
import unittest

from testkit import history_menu
from testkit import layout
from testkit import screen_text
from testkit import x_display
from testkit.processes import end_process, start_child
from testkit.adapter_case import PAST_THE_PURGE, AdapterTestCase
from testkit.fake_machine import ADAPTER_NAME
from testkit.monitor_session import WAIT_SECONDS, MonitorSession
from testkit.port_line import port_rate

from Xlib import X, display as xdisplay  # noqa: E402

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]

ADAPTER = b"/dev/ttyUSB9 - FT232R USB UART (COM1)"
PORT_LIST = [b"Adding device with friendly name: " + ADAPTER, b"Available port: " + ADAPTER,
             b"com_ports_list size: 1"]
CONNECTED = b"useSerial:: Successfully connected to COM1"
INITIAL_HISTORY = b"Serial monitor loaded correctly. \n"
USAGE_HINT = b"Try 'serial-monitor --help' for more information."
STAMP = re.compile(rb"(\d\d):(\d\d):(\d\d)\.(\d{3}) ")
ONE_MIB = 1 << 20
# Connect pauses the window for a second after its line: a click within it would come
# to the window as a press and release in one frame.
PAST_CONNECT_PAUSE = 1.2




def read_file(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def stamp_ms(match):
    """A stamp as milliseconds since midnight."""
    hours, minutes, seconds, millis = (int(part) for part in match.groups())
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis


def local_ms(seconds_since_epoch):
    moment = datetime.datetime.fromtimestamp(seconds_since_epoch)
    return ((moment.hour * 60 + moment.minute) * 60 + moment.second) * 1000 + moment.microsecond // 1000


class CommandLineTest(AdapterTestCase):
    def start(self, *args, out=(), err=()):
        """The program with args; standard output and error must begin with out and err."""
        session = MonitorSession(PROGRAM, self.display, args=args)
        self.addCleanup(session.kill)
        self.expect(session.stdout, out)
        self.expect(session.stderr, err)
        return session

    def expect(self, stream, lines):
        shown = stream.wait_for(lambda seen: len(seen) >= len(lines))
        self.assertIsNotNone(shown, f"waited for {lines}, got {stream.lines()}")
        self.assertEqual(shown[:len(lines)], list(lines))

    def log_path(self, name):
        return os.path.join(self.machine.work_dir, name)

    def wait_for_file(self, path, size):
        """The file once it holds size bytes (the log is flushed within 250 ms)."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            text = read_file(path) or b""
            if len(text) >= size:
                return text
            if time.monotonic() > deadline:
                self.fail(f"{path} holds {len(text)} of {size} bytes")
            time.sleep(0.05)

    def close(self, session, out_end=()):
        self.assertEqual(session.close(), 0)
        lines, _ = session.stdout.finish()
        session.stderr.finish()
        session.process.stdout.close()
        session.process.stderr.close()
        self.assertEqual(lines[len(lines) - len(out_end):], list(out_end))

    # -- a named port ---------------------------------------------------------------------

    def test_a_named_port_connects_at_its_rate_sends_with_crlf_and_logs_every_byte_received(self):
        log = self.log_path("run.log")
        session = self.start("/dev/ttyUSB9", "115200", "--eol", "crlf", "--log", log,
                             out=[b"Logging received bytes to " + log.encode(), *PORT_LIST, b"COM Port0",
                                  b"Baud: 115200"],
                             err=[CONNECTED])
        self.assertEqual(port_rate(self.adapter.port_link), 115200)
        time.sleep(PAST_CONNECT_PAUSE)

        session.click(*layout.INPUT_CLICK)
        session.wait_until(lambda: screen_text.caret_after(session, 0), "the caret in the field")
        session.type("hello")
        session.wait_until(lambda: screen_text.caret_after(session, 5), "'hello' typed")
        session.move(*layout.NEUTRAL)
        session.key_down("Return")
        sent_lines = [b"Before concatenation: ", b"After concatenation: hello\r", b"",
                      b"Sending input over serial"]
        self.expect(session.stdout, [b"Logging received bytes to " + log.encode(), *PORT_LIST, b"COM Port0",
                                     b"Baud: 115200", *sent_lines])
        session.key_up("Return")
        self.assertEqual(self.adapter.receive(7), b"hello\r\n")

        data = os.urandom(ONE_MIB)
        self.adapter.send_all(data)
        logged = self.wait_for_file(log, ONE_MIB)
        self.assertEqual(len(logged), ONE_MIB)
        self.assertTrue(logged == data, "the log differs from what the device sent")
        self.close(session, out_end=[b"Stopped logging to " + log.encode()])
        self.assertEqual(read_file(log), data, "nothing written after the close")
        self.assertEqual(session.stderr.lines(), [CONNECTED])

    def test_a_port_named_before_it_is_there_connects_once_it_appears(self):
        self.adapter.unplug()
        # Out of the listing as well, as an adapter not yet plugged in.
        class_link = os.path.join("/sys/class/tty", ADAPTER_NAME)
        target = os.readlink(class_link)
        os.unlink(class_link)
        self.addCleanup(lambda: os.path.lexists(class_link) or os.symlink(target, class_link))

        log = self.log_path("waited.log")
        session = self.start("/dev/ttyUSB9", "--log", log,
                             out=[b"Logging received bytes to " + log.encode(), b"com_ports_list size: 0",
                                  b"useSerial:: Waiting for /dev/ttyUSB9 to be plugged in"])
        time.sleep(1.5)  # a few of the link's silent attempts
        self.assertEqual(session.stderr.lines(), [])

        os.symlink(target, class_link)
        self.adapter.plug()
        self.expect(session.stderr, [b"useSerial:: Successfully connected to /dev/ttyUSB9"])
        time.sleep(PAST_THE_PURGE)
        self.adapter.send(b"plugged in late\n")
        self.assertEqual(self.wait_for_file(log, 16), b"plugged in late\n")
        self.close(session)

    def test_a_listed_port_whose_node_comes_later_is_connected_within_a_second_of_it(self):
        # The moment after plugging in: sysfs lists the adapter, udev has not made its node.
        self.adapter.unplug()
        session = self.start("/dev/ttyUSB9", out=[*PORT_LIST, b"COM Port0",
                                                  b"useSerial:: Waiting for COM1 to be plugged in"])
        time.sleep(3)
        self.assertEqual(session.stderr.lines(), [], "the failed tries are silent")
        self.adapter.plug()
        plugged = time.monotonic()
        self.expect(session.stderr, [CONNECTED])
        self.assertLess(time.monotonic() - plugged, 1.0, "connected within a second of the node")
        self.assertEqual(session.stdout.lines()[len(PORT_LIST) + 2:], [])
        self.close(session)

    def stream_moving_the_log(self, name, move):
        """200,000 B/s to a program logging to the new file name, which move(path) takes
        away after 0.7 s; the bytes sent, how many were sent before the move, and the log's path."""
        log = self.log_path(name)
        session = self.start("/dev/ttyUSB9", "--log", log, err=[CONNECTED])
        time.sleep(PAST_THE_PURGE)
        data = os.urandom(400_000)
        start = time.monotonic()
        sent = moved_at = 0
        while sent < len(data):
            if not moved_at and time.monotonic() - start >= 0.7:
                move(log)
                moved_at = sent
            due = min(len(data), int(200_000 * (time.monotonic() - start)) + 2000)
            if due > sent:
                self.adapter.send_all(data[sent:due])
                sent = due
            time.sleep(0.005)
        self.wait_for_file(log, 1)
        time.sleep(0.5)  # past the log's flush
        self.close(session, out_end=[b"Stopped logging to " + log.encode()])
        self.assertEqual(session.stderr.lines(), [CONNECTED, b"The log file " + log.encode()
                                                  + b" was deleted or renamed: logging goes on in a new file"
                                                  b" of that name"])
        return data, moved_at, log

    def test_a_log_renamed_while_bytes_stream_goes_on_in_a_new_file_and_the_two_hold_every_byte(self):
        data, _, log = self.stream_moving_the_log("renamed.log", lambda path: os.rename(path, path + ".old"))
        self.assertTrue(read_file(log + ".old") + read_file(log) == data, "the two files differ from what was sent")

    def test_a_log_deleted_while_bytes_stream_goes_on_in_a_new_file_with_every_later_byte(self):
        data, moved_at, log = self.stream_moving_the_log("deleted.log", os.remove)
        kept = read_file(log)
        self.assertTrue(data.endswith(kept), "the new file is not the end of what was sent")
        self.assertGreaterEqual(len(kept), len(data) - moved_at, "bytes sent after the deletion are missing")

    def first_frame_after_map(self, *args):
        """Seconds from the window's mapping to its first frame (a pixel of the Connect
        button changed), each looked at every 10 ms."""
        process = start_child([PROGRAM, *args], env=self.display.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        connection = xdisplay.Display(self.display.name)
        try:
            window = x_display.wait_for(lambda: next(
                (w for w in x_display.find_windows(connection, x_display.WINDOW_TITLE)
                 if w.get_attributes().map_state == X.IsViewable), None), WAIT_SECONDS, step=0.01)
            self.assertIsNotNone(window, "no window")
            mapped = time.monotonic()
            unframed = x_display.pixel(window, *layout.CONNECT)
            framed = x_display.wait_for(lambda: x_display.pixel(window, *layout.CONNECT) != unframed,
                                        WAIT_SECONDS, step=0.01)
            self.assertTrue(framed, "no frame")
            return time.monotonic() - mapped
        finally:
            connection.close()
            end_process(process)

    def test_the_window_shows_as_soon_with_a_port_as_without(self):
        without = self.first_frame_after_map()
        with_port = self.first_frame_after_map("/dev/ttyUSB9")
        print(f"first frame after the map: {without:.3f} s without a PORT, {with_port:.3f} s with one")
        # The connect's second runs after the first frame: only the listing's pause before it.
        self.assertLess(with_port, without + 0.3)

    def test_timestamps_stand_before_each_line_in_the_view_the_copy_and_the_log(self):
        log = self.log_path("stamped.log")
        session = self.start("/dev/ttyUSB9", "--timestamps", "--log", log, err=[CONNECTED])
        time.sleep(PAST_THE_PURGE)
        lines = [b"first line\n", b"second line\n"]
        written = []
        for line in lines:
            written.append(time.time())
            self.adapter.send(line)
            time.sleep(0.3)
        logged = self.wait_for_file(log, sum(len(line) + 13 for line in lines))
        stamps = []
        for text, line, sent in zip(logged.splitlines(keepends=True), lines, written):
            match = STAMP.match(text)
            self.assertIsNotNone(match, text)
            self.assertEqual(text[13:], line)
            late = (stamp_ms(match) - local_ms(sent)) % 86_400_000
            self.assertLess(late, 1000, f"stamped {late} ms after the device wrote {line!r}")
            stamps.append(text[:13])

        # The panel's times are the log's: both come from the reader.
        expected = INITIAL_HISTORY + b"".join(stamp + line for stamp, line in zip(stamps, lines))
        copied = [None]

        def copy():
            copied[0] = history_menu.copied_history(session)
            return copied[0] == expected
        session.wait_until(copy, lambda: f"the stamped history on the clipboard, last read {copied[0]!r}")
        self.close(session)

    # -- outcomes without a window ----------------------------------------------------------

    def run_without_window(self, *args, display=True):
        """The program's (status, stdout, stderr); it must end by itself."""
        env = self.display.env() if display else {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        result = subprocess.run([PROGRAM, *args], env=env, capture_output=True, timeout=WAIT_SECONDS)
        return result.returncode, result.stdout, result.stderr

    def test_help_version_list_and_usage_errors_end_without_a_window(self):
        for display in (True, False):
            with self.subTest(display=display):
                status, out, err = self.run_without_window("--help", display=display)
                self.assertEqual((status, err), (0, b""))
                self.assertTrue(out.startswith(b"Usage: serial-monitor [OPTIONS] [PORT [BAUD]]\n"), out)
                status, out, err = self.run_without_window("-V", display=display)
                self.assertEqual((status, err), (0, b""))
                self.assertRegex(out, rb"^serial-monitor \d+\.\d+\.\d+\n$")
                self.assertEqual(self.run_without_window("--list", display=display), (0, ADAPTER + b"\n", b""))
                self.assertEqual(self.run_without_window("/dev/ttyUSB9", "115201", display=display),
                                 (2, b"", b"serial-monitor: BAUD 115201 is not a listed rate (300, 600, 750, "
                                          b"1200, 2400, 4800, 9600, 19200, 31250, 38400, 57600, 74880, 115200, "
                                          b"230400, 250000, 460800, 500000, 921600, 1000000, 2000000)\n"
                                  + USAGE_HINT + b"\n"))
                unopenable = self.log_path("no such folder/run.log")
                self.assertEqual(self.run_without_window("--log", unopenable, display=display),
                                 (2, b"", b"serial-monitor: cannot open the log file " + unopenable.encode()
                                  + b": No such file or directory\n" + USAGE_HINT + b"\n"))
                fifo = self.log_path("fifo")
                if not os.path.exists(fifo):
                    os.mkfifo(fifo)
                self.assertEqual(self.run_without_window("--log", fifo, display=display),
                                 (2, b"", b"serial-monitor: cannot open the log file " + fifo.encode()
                                  + b": it is a FIFO that no program reads\n" + USAGE_HINT + b"\n"))
                work = self.machine.work_dir.encode()
                odd = work + b"/\x1b[2Jodd\nname\xff"
                os.makedirs(odd, exist_ok=True)
                for port, port_shown, why in ((b"/dev/null", b"/dev/null", b"it is not a terminal"),
                                              (work, work, b"it is a directory"),
                                              (odd, work + b"/ [2Jodd name?", b"it is a directory")):
                    self.assertEqual(self.run_without_window(os.fsdecode(port), display=display),
                                     (2, b"", b"serial-monitor: " + port_shown + b" is not a serial port: " + why
                                      + b"\n" + USAGE_HINT + b"\n"))
                status, out, err = self.run_without_window("--eol", display=display)
                self.assertEqual((status, out), (2, b""))
                self.assertEqual(err.splitlines()[1], USAGE_HINT)


class StartUpSignalTest(AdapterTestCase):
    def test_a_signal_during_start_up_ends_the_program_at_once(self):
        fifo = os.path.join(self.machine.work_dir, "read.fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        for delay in (0.0, 0.05, 0.2):
            with self.subTest(delay=delay):
                process = start_child([PROGRAM, "--log", fifo, "/dev/ttyUSB9"], env=self.display.env(),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(delay)
                signalled = time.monotonic()
                process.send_signal(signal.SIGTERM)
                self.assertEqual(process.wait(timeout=WAIT_SECONDS), -signal.SIGTERM)
                self.assertLess(time.monotonic() - signalled, 1.5)


if __name__ == "__main__":
    unittest.main()
