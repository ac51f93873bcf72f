"""The real program on a port of another machine: Debian's ser2net serves a socat pty
as RFC 2217 on loopback, and the program, started with rfc2217://HOST:PORT, connects at
the rate named (the served pty takes it), logs every byte the device sends exactly (0xFF
included), and sends a typed line to the device."""

import os
import tempfile
import time
import unittest

from testkit import layout, screen_text, x_display
from testkit.monitor_session import WAIT_SECONDS, MonitorSession
from testkit.ser2net_server import Ser2netServer, free_port, unanswering_listener, wait_until

import termios

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
EVERY_BYTE = bytes(range(256)) * 4 + b"\xff\xff\n"


class NetworkPortProgram(unittest.TestCase):
    def setUp(self):
        self.display = x_display.VirtualDisplay().__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)
        self.server = Ser2netServer(rfc2217=True).__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)

    def test_connects_logs_every_byte_and_sends_a_line(self):
        log = os.path.join(self.work.name, "network.log")
        url = self.server.url()
        session = MonitorSession(PROGRAM, self.display, args=[url, "115200", "--eol", "lf", "--log", log])
        self.addCleanup(session.kill)
        connected = ("useSerial:: Successfully connected to " + url).encode()
        self.assertIsNotNone(session.stderr.wait_for(lambda lines: connected in lines), session.stderr.lines())
        wait_until(lambda: self.server.line_settings()[0] == termios.B115200, 5, "115200 on the served pty")

        self.server.write_device(EVERY_BYTE)
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline and os.path.getsize(log) < len(EVERY_BYTE):
            time.sleep(0.05)
        with open(log, "rb") as logged:
            self.assertEqual(logged.read(), EVERY_BYTE)

        # A network port's connect does not pause the window: it takes the click at once.
        session.click(*layout.INPUT_CLICK)
        session.wait_until(lambda: screen_text.caret_after(session, 0), "the caret in the field")
        session.type("hi")
        session.wait_until(lambda: screen_text.caret_after(session, 2), "'hi' typed")
        session.move(*layout.NEUTRAL)
        session.key_down("Return")
        session.key_up("Return")
        self.assertEqual(self.server.read_device(3), b"hi\n")
        self.assertEqual(session.close_and_drain(), 0)

    def test_a_host_that_does_not_answer_leaves_the_window_drawing_and_disconnect_ends_the_connect(self):
        port = free_port()
        url = "socket://127.0.0.1:%d" % port
        with unanswering_listener(port):
            session = MonitorSession(PROGRAM, self.display, args=[url, "9600"])
            self.addCleanup(session.kill)
            # The port named is connected in the frame after the one that listed the ports.
            self.assertIsNotNone(session.stdout.wait_for(lambda lines: any(b"com_ports_list size" in line
                                                                           for line in lines)))
            time.sleep(0.5)
            # Well within the connect's 5 s: the window takes the press while the connect waits.
            pressed = time.monotonic()
            session.click(*layout.DISCONNECT)
            disconnected = ("useSerial:: Successfully disconnected from " + url).encode()
            self.assertIsNotNone(session.stdout.wait_for(lambda lines: disconnected in lines, 3),
                                 session.stdout.lines())
            self.assertLess(time.monotonic() - pressed, 3)
            self.assertEqual(session.close_and_drain(), 0)
        self.assertFalse(any(b"Failed" in line or b"Successfully connected" in line
                             for line in session.stdout.lines() + session.stderr.lines()))


if __name__ == "__main__":
    unittest.main()
