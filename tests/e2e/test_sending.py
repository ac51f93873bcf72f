"""Sending with the real program on /dev/ttyUSB9, end to end: a long paste to a device
that never reads holds neither the window nor Disconnect nor SIGTERM; a file sent from
"Send file..." arrives exactly, its progress in the send row; the line settings of the
command line on the pty, read back.

A pty forces 8 data bits and no parity on every set, so the line-settings test runs the
program with the termios shim preloaded (tests/support/termios_shim.c), which keeps those
two as a driver would; the stop bits and flow control are read back from the kernel.
"""

import os
import re
import signal
import sys
import threading
import time
import unittest

from testkit import clipboard, layout, screen_text
from testkit.adapter_case import AdapterTestCase
from testkit.monitor_session import WAIT_SECONDS, MonitorSession
from testkit.port_line import CRTSCTS, CS7, CSIZE, CSTOPB, PARENB, control_flags

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
SHIM = os.environ["TERMIOS_SHIM"]
CONNECTED = b"useSerial:: Successfully connected to COM1"
PAST_CONNECT_PAUSE = 1.2
LINES = 2000
# Longer than what the ptys and socat hold together while nobody reads.
LINE = b"%04d the quick brown fox jumps over the lazy dog, again and again\n"
ACT_SECONDS = 1.0

# The send field's menu (two items) has no room below the bottom row: it stands on the
# display's bottom edge (less its 3 px safe area), its second item last.
SEND_FIELD_MENU_HEIGHT = 8 + layout.ROW_PITCH + layout.LINE_HEIGHT + 8
SEND_FILE_ITEM_Y = 720 - 3 - SEND_FIELD_MENU_HEIGHT + 8 + layout.ROW_PITCH + layout.LINE_HEIGHT // 2


class SendingTest(AdapterTestCase):
    def start(self, *args, env=None):
        self.session = MonitorSession(PROGRAM, self.display, args=["/dev/ttyUSB9", *args], env=env)
        self.addCleanup(self.session.kill)
        self.assertIsNotNone(self.session.stderr.wait_for(lambda lines: CONNECTED in lines),
                             f"not connected: {self.session.stderr.lines()} {self.session.stdout.lines()}")
        time.sleep(PAST_CONNECT_PAUSE)

    def serve_clipboard(self, text):
        clipboard.serve(self, self.session, text)

    def paste_to_a_deaf_device(self):
        """Pastes LINES lines that the device never reads; the window must go on drawing
        what the device sends meanwhile."""
        session = self.session
        self.serve_clipboard(b"".join(LINE % i for i in range(LINES)))
        session.click(*layout.INPUT_CLICK)
        session.wait_until(lambda: screen_text.caret_after(session, 0), "the caret in the field")
        session.tap("ctrl+v")
        self.assertIsNotNone(session.stdout.wait_for(
            lambda lines: lines.count(b"Sending input over serial") >= LINES), "the paste was not taken")
        # The device speaks while its input stays unread: the history shows it.
        self.adapter.send(b"still here\n")
        screen_text.wait_for_history(session, "Serial monitor loaded correctly. \nstill here\n",
                                     "the device's line during the stalled send")

    def not_sent(self, lines):
        return [line for line in lines if re.fullmatch(rb"useSerial:: \d+ bytes not sent", line)]

    def test_a_paste_to_a_device_that_never_reads_leaves_the_window_and_disconnect_free(self):
        self.adapter.relay_bytewise()
        self.start()
        self.paste_to_a_deaf_device()
        session = self.session
        pressed = time.monotonic()
        session.click(*layout.DISCONNECT)
        done = session.stdout.wait_for(lambda lines: b"useSerial:: Successfully disconnected from COM1" in lines)
        took = time.monotonic() - pressed
        print(f"\nDisconnect during a stalled paste took {took:.2f} s", file=sys.stderr)
        self.assertIsNotNone(done, f"console: {session.stdout.lines()[-5:]}")
        self.assertLess(took, ACT_SECONDS)
        self.assertEqual(len(self.not_sent(done)), 1, done[-3:])
        self.assertEqual(session.close(), 0)

    def test_sigterm_during_a_stalled_paste_ends_the_program_at_once(self):
        self.adapter.relay_bytewise()
        self.start()
        self.paste_to_a_deaf_device()
        session = self.session
        sent = time.monotonic()
        session.process.send_signal(signal.SIGTERM)
        status = session.process.wait(WAIT_SECONDS)
        took = time.monotonic() - sent
        print(f"\nSIGTERM during a stalled paste took {took:.2f} s", file=sys.stderr)
        self.assertEqual(status, -signal.SIGTERM)
        self.assertLess(took, ACT_SECONDS)
        lines, _ = session.stdout.finish()
        self.assertEqual(len(self.not_sent(lines)), 1, lines[-3:])

    def test_a_file_sent_from_the_send_fields_menu_arrives_exactly_with_its_progress(self):
        self.start("2000000")
        session, adapter = self.session, self.adapter
        data = bytes((i * 7919 >> 3) & 0xFF for i in range(1 << 20))
        path = os.path.join(self.machine.work_dir, "image.bin")
        with open(path, "wb") as file:
            file.write(data)
        # The device reads at about 100 KiB/s, so the send lasts long enough to be seen.
        received = bytearray()

        def read_slowly():
            deadline = time.monotonic() + 60
            while len(received) < len(data) and time.monotonic() < deadline:
                received.extend(adapter.receive(min(2048, len(data) - len(received)), timeout=1))
                time.sleep(0.02)

        reader = threading.Thread(target=read_slowly)
        reader.start()
        self.addCleanup(reader.join)
        session.right_click(*layout.INPUT_CLICK)
        x, y = layout.INPUT_CLICK
        session.wait_until(lambda: screen_text.popup_at(session, (x + 4, SEND_FILE_ITEM_Y - 22)), "the send field's menu")
        session.click(x + 60, SEND_FILE_ITEM_Y)
        time.sleep(0.3)  # the field takes the keyboard in the frame after it opens
        session.type(path)
        session.tap("Return")
        self.assertIsNotNone(session.stdout.wait_for(
            lambda lines: f"useSerial:: Sending {path}: {len(data)} bytes".encode() in lines))
        # The bar's fill (the style's histogram colour, orange) stands where the field was.
        def bar_shown():
            red, green, blue = session.pixel(layout.INPUT_LEFT + 6, layout.INPUT_TOP + 2)
            return red > 180 and 120 < green < 210 and blue < 60
        session.wait_until(bar_shown, "the send's progress bar")
        session.screenshot(os.path.join(os.environ.get("TEST_ARTIFACT_DIR", "."), "sending-a-file.png"))
        done = session.stdout.wait_for(lambda lines: any(line.startswith(f"useSerial:: Sent {path}: ".encode())
                                                        for line in lines), timeout=60)
        self.assertIsNotNone(done, f"console: {session.stdout.lines()[-3:]}")
        reader.join()
        self.assertEqual(len(received), len(data))
        self.assertTrue(received == data, "the file arrived changed")
        session.wait_until(lambda: not bar_shown(), "the field back after the send")
        self.assertEqual(session.close(), 0)

    def test_line_settings_of_the_command_line_read_back_on_the_pty(self):
        log = os.path.join(self.machine.work_dir, "termios.log")
        env = {"LD_PRELOAD": SHIM, "TERMIOS_SHIM_LOG": log,
               "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")}
        self.start("115200", "--databits", "7", "--parity", "even", "--stopbits", "2", "--flow", "hard", env=env)
        kernel = control_flags(self.adapter.port_link)
        self.assertEqual(kernel & (CSTOPB | CRTSCTS), CSTOPB | CRTSCTS, oct(kernel))
        device = os.path.realpath(self.adapter.port_link)
        with open(log) as sets:
            asked = [line.split() for line in sets.read().splitlines()]
        cflags = [int(fields[2].split("=")[1], 8) for fields in asked if fields[1] == device]
        self.assertTrue(cflags, asked)
        self.assertEqual(cflags[-1] & (CSIZE | PARENB | CSTOPB | CRTSCTS), CS7 | PARENB | CSTOPB | CRTSCTS)
        self.assertEqual(self.session.close(), 0)

    def test_a_pty_refuses_seven_data_bits_truthfully(self):
        session = MonitorSession(PROGRAM, self.display, args=["/dev/ttyUSB9", "--databits", "7"])
        self.addCleanup(session.kill)
        line = b"useSerial:: Failed to set serial port parameters for port COM1"
        self.assertIsNotNone(session.stderr.wait_for(lambda lines: line in lines), session.stderr.lines())
        self.assertEqual(session.close(), 0)


if __name__ == "__main__":
    unittest.main()
