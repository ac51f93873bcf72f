"""Every way the program can be ended leaves the port free: a window close, SIGTERM,
SIGINT and SIGHUP. Afterwards the line is out of exclusive mode (TIOCGEXCL reads 0)
while socat still holds it, and another opener gets its lock at once. A signal ends
the program with that signal, within a second, without a disconnect line.
"""

import fcntl
import os
import signal
import struct
import sys
import termios
import time
import unittest

from testkit import layout
from testkit.adapter_case import AdapterTestCase
from testkit.monitor_session import MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
TIOCGEXCL = getattr(termios, "TIOCGEXCL", 0x80045440)
ENDING_LIMIT = 1.0
# Past connect's own pause, which holds up the window for a second.
CONNECT_PAUSE = 1.2
GONE_LINE = b"useSerial:: Failed to clear comm error. Error code: 5"


def exclusive(fd):
    return struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, struct.pack("i", 0)))[0]


class EndingTest(AdapterTestCase):
    def setUp(self):
        super().setUp()
        # Held open beside the monitor, as socat or a second program would hold it.
        self.watcher = os.open(self.adapter.port_link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, self.watcher)
        self.session = MonitorSession(PROGRAM, self.display)
        self.addCleanup(self.session.kill)
        self.session.stdout.wait_for(lambda lines: b"com_ports_list size: 1" in lines)
        self.session.open_popup(layout.PORT_COMBO, layout.PORT_POPUP_MARGIN, "the port list")
        self.session.click(*layout.PORT_FIRST_ENTRY)
        self.session.click(*layout.CONNECT)
        connected = self.session.stderr.wait_for(
            lambda lines: b"useSerial:: Successfully connected to COM1" in lines)
        self.assertIsNotNone(connected, "the monitor did not connect")
        time.sleep(CONNECT_PAUSE)
        self.assertEqual(exclusive(self.watcher), 1, "the monitor holds the line exclusively")

    def end_by(self, signal_number):
        started = time.monotonic()
        self.session.process.send_signal(signal_number)
        status = self.session.process.wait(5)
        return status, time.monotonic() - started

    def assert_port_free(self):
        self.assertEqual(exclusive(self.watcher), 0, "the line is left in exclusive mode")
        other = os.open(self.adapter.port_link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            fcntl.flock(other, fcntl.LOCK_EX | fcntl.LOCK_NB)
        finally:
            os.close(other)
        out, _ = self.session.stdout.finish()
        self.assertNotIn(b"useSerial:: Successfully disconnected from COM1", out)

    def check_signal(self, signal_number):
        status, took = self.end_by(signal_number)
        print(f"\n{signal.Signals(signal_number).name}: ended in {1000 * took:.0f} ms", file=sys.stderr)
        self.assertEqual(status, -signal_number, "ended with the signal, as a shell sees it")
        self.assertLess(took, ENDING_LIMIT)
        self.assert_port_free()

    def test_sigterm(self):
        self.check_signal(signal.SIGTERM)

    def test_sigint(self):
        self.check_signal(signal.SIGINT)

    def test_sighup(self):
        self.check_signal(signal.SIGHUP)

    def test_window_close(self):
        self.assertEqual(self.session.close(), 0)
        self.assert_port_free()

    def test_sigterm_while_waiting_for_an_unplugged_device(self):
        self.adapter.unplug()
        self.assertIsNotNone(self.session.stderr.wait_for(lambda lines: GONE_LINE in lines))
        status, took = self.end_by(signal.SIGTERM)
        self.assertEqual(status, -signal.SIGTERM)
        self.assertLess(took, ENDING_LIMIT)


if __name__ == "__main__":
    unittest.main()
