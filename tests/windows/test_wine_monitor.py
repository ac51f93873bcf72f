"""serial-monitor.exe end to end under Wine, on a virtual display.

A Ports device registered through SetupAPI names COM1, which Wine maps to one end of
a socat pty pair; this test plays the device on the other end. Runs inside a private
mount namespace (wine_sandbox.py keeps Wine off the machine's serial devices).
"""

import os
import select
import sys
import tempfile
import time
import tty
import unittest

here = os.path.dirname(__file__)
from testkit import x_display
from testkit import layout
from testkit import screen_text
from testkit import wine_sandbox
from testkit.adapter_case import PAST_THE_PURGE
from testkit.monitor_session import WAIT_SECONDS, MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_EXE"]
REGISTER_PORTS = os.environ["REGISTER_PORTS_EXE"]
PREFIX = os.environ["WINE_PREFIX_DIR"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

# A localised name, as a German Windows gives it: it must arrive whole, in UTF-8.
PORT = "USB-Serielles Gerät (COM1)"
NOT_A_PORT = "Printer Port (LPT1)"
INITIAL_HISTORY = "Serial monitor loaded correctly. \n"
FROM_DEVICE = b"hello from the device\n"
TYPED = "AT+ID? 25% ok"


class DeviceEnd:
    """The device's end of COM1's pair, raw, read and written from here."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd)

    def close(self):
        os.close(self.fd)

    def send(self, data):
        return os.write(self.fd, data) == len(data)

    def receive(self, count, timeout=WAIT_SECONDS):
        received = b""
        deadline = time.monotonic() + timeout
        while len(received) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                break
            received += os.read(self.fd, count - len(received))
        return received


class WineMonitorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # X first: the server keeps what it opened of the machine's /dev.
        cls.display = x_display.VirtualDisplay().__enter__()
        cls.addClassCleanup(cls.display.__exit__, None, None, None)
        # Every Wine process of the session has the display, also Wine's own desktop
        # process, which the first of them starts.
        os.environ["DISPLAY"] = cls.display.name
        cls.sandbox = wine_sandbox.WineSandbox(PREFIX, os.path.dirname(PREFIX)).__enter__()
        cls.addClassCleanup(cls.sandbox.__exit__, None, None, None)
        os.environ.update(cls.sandbox.env)
        cls.sandbox.run(REGISTER_PORTS, PORT, NOT_A_PORT, check=True)
        # The program under Wine, as one command for the session to start.
        cls.launcher = os.path.join(tempfile.mkdtemp(prefix="wine-monitor-"), "serial-monitor")
        with open(cls.launcher, "w") as script:
            # The prefix outlives a test: what one run chose is not the next one's start.
            script.write(f'#!/bin/sh\nexec {wine_sandbox.WINE} "{PROGRAM}" --no-settings\n')
        os.chmod(cls.launcher, 0o755)

    def setUp(self):
        self.device = DeviceEnd(wine_sandbox.WineSandbox.unix_path("COM2"))
        self.addCleanup(self.device.close)
        started = time.monotonic()
        self.session = MonitorSession(self.launcher, self.display)
        self.addCleanup(self.session.kill)
        print(f"window shown {time.monotonic() - started:.1f} s after the start", file=sys.stderr)

    def shot(self, name):
        self.session.screenshot(os.path.join(ARTIFACTS, f"wine-{name}.png"))

    def windows_lines(self, lines):
        """Lines as a Windows program writes them in text mode, without their CR."""
        for line in lines:
            self.assertTrue(line.endswith(b"\r"), f"{line!r} does not end in CR LF")
        return [line[:-1] for line in lines]

    def expect_out(self, *lines):
        """lines stand next on standard output, after those already checked."""
        expected = self.checked_out + list(lines)
        shown = self.session.stdout.wait_for(lambda seen: len(seen) >= len(expected))
        self.assertEqual(self.windows_lines(shown or self.session.stdout.lines())[:len(expected)], expected)
        self.checked_out = expected

    def test_a_user_lists_connects_receives_sends_and_closes(self):
        session = self.session
        self.checked_out = []
        self.expect_out(b"Adding device with friendly name: " + PORT.encode(),
                        b"Device with friendly name: " + NOT_A_PORT.encode() + b" is not a serial device",
                        b"Available port: " + PORT.encode(),
                        b"com_ports_list size: 1")
        screen_text.wait_for_history(self.session, INITIAL_HISTORY, "the initial line")
        self.shot("started")

        session.click(*layout.PORT_COMBO)
        session.wait_until(lambda: screen_text.popup_at(session, layout.PORT_POPUP_MARGIN), "the port list open")
        session.click(*layout.PORT_FIRST_ENTRY)
        self.expect_out(b"COM Port0")
        session.click(*layout.CONNECT)
        connected = session.stderr.wait_for(lambda lines: len(lines) >= 1)
        self.assertEqual(self.windows_lines(connected or []), [b"useSerial:: Successfully connected to COM1"])
        time.sleep(PAST_THE_PURGE)

        self.assertTrue(self.device.send(FROM_DEVICE))
        screen_text.wait_for_history(self.session, INITIAL_HISTORY + FROM_DEVICE.decode(), "the device's line")
        self.shot("received")

        session.click(*layout.INPUT_CLICK)
        session.wait_until(lambda: screen_text.caret_after(session, 0), "the caret in the input field")
        session.type(TYPED)
        session.wait_until(lambda: screen_text.caret_after(session, len(TYPED)), f"{TYPED!r} typed")
        session.key_down("Return")
        self.expect_out(b"Before concatenation: ", b"After concatenation: " + TYPED.encode(),
                        b"Sending input over serial")
        session.key_up("Return")
        self.assertEqual(self.device.receive(len(TYPED)), TYPED.encode())

        self.assertEqual(session.close(), 0)
        lines, ends_with_newline = session.stdout.finish()
        self.assertEqual(self.windows_lines(lines), self.checked_out, "all of standard output")
        self.assertTrue(ends_with_newline)
        self.assertEqual(self.windows_lines(session.stderr.finish()[0]), [b"useSerial:: Successfully connected to COM1"])


if __name__ == "__main__":
    unittest.main()
