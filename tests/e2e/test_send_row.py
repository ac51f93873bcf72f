"""The send row as a user of a shell expects it, end to end on the pty adapter: Up recalls
the line sent before and Return sends it again, and after every send the field keeps the
keyboard, a paste of lines included; the rate, end of line and stop bits chosen in one run
are the choice of the next, kept in the settings folder the run is given.
"""

import os
import tempfile
import time
import unittest

from testkit import clipboard, history_menu, layout
from testkit import screen_text
from testkit.adapter_case import PAST_THE_PURGE, AdapterTestCase
from testkit.monitor_session import MonitorSession
from testkit.port_line import CSTOPB, control_flags, port_rate

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]

PORT_LISTED = b"com_ports_list size: 1"
CONNECTED = b"useSerial:: Successfully connected to COM1"
EOL_NEW_LINE = layout.popup_entry_below(1000, layout.EOL_POPUP_TOP, 1)


class SendRowTest(AdapterTestCase):
    def start(self, config_dir=None):
        env = {"XDG_CONFIG_HOME": config_dir} if config_dir else None
        session = MonitorSession(PROGRAM, self.display, env=env)
        self.addCleanup(session.kill)
        self.assertIsNotNone(session.stdout.wait_for(lambda lines: PORT_LISTED in lines), "no port list")
        return session

    def choose(self, session, combo, margin, entry, line):
        session.click(*combo)
        session.wait_until(lambda: screen_text.popup_at(session, margin), "the popup open")
        session.click(*entry)
        self.assertIsNotNone(session.stdout.wait_for(lambda lines: line in lines), f"no {line!r}")

    def connect(self, session):
        session.click(*layout.CONNECT)
        self.assertIsNotNone(session.stderr.wait_for(lambda lines: CONNECTED in lines), "not connected")
        time.sleep(PAST_THE_PURGE)

    def click_input_field(self, session, characters_in_it):
        session.move(*layout.NEUTRAL)
        session.click(*layout.INPUT_CLICK)
        session.wait_until(lambda: screen_text.caret_after(session, characters_in_it),
                           f"the caret after {characters_in_it} characters")

    def connected_with_new_line(self):
        session = self.start()
        self.choose(session, layout.PORT_COMBO, layout.PORT_POPUP_MARGIN, layout.PORT_FIRST_ENTRY, b"COM Port0")
        self.connect(session)
        self.choose(session, layout.EOL_COMBO, layout.EOL_POPUP_MARGIN, EOL_NEW_LINE,
                    b"Selected end of line: New Line")
        return session

    def close(self, session):
        self.assertEqual(session.close(), 0)
        for stream, pipe in ((session.stdout, session.process.stdout), (session.stderr, session.process.stderr)):
            stream.finish()
            pipe.close()

    def test_up_recalls_the_line_sent_and_return_sends_it_again_without_a_click(self):
        session, adapter = self.connected_with_new_line(), self.adapter
        self.click_input_field(session, 0)
        session.type("hello")
        session.wait_until(lambda: screen_text.caret_after(session, 5), "'hello' typed")
        session.tap("Return")
        self.assertEqual(adapter.receive(6), b"hello\n")
        session.wait_until(lambda: screen_text.caret_after(session, 0), "the field empty, with the keyboard")
        session.tap("Up")
        session.wait_until(lambda: screen_text.caret_after(session, 5), "the line recalled")
        session.tap("Return")
        self.assertEqual(adapter.receive(6), b"hello\n")
        session.tap("o", "k", "Return")
        self.assertEqual(adapter.receive(3), b"ok\n")
        self.close(session)

    def test_the_field_keeps_the_keyboard_after_a_paste_of_lines(self):
        session, adapter = self.connected_with_new_line(), self.adapter
        clipboard.serve(self, session, b"reset\nstart\nx")
        self.click_input_field(session, 0)
        session.tap("ctrl+v")
        self.assertEqual(adapter.receive(len(b"reset\nstart\n")), b"reset\nstart\n")
        session.wait_until(lambda: screen_text.caret_after(session, 1), "the rest in the field, with the caret")
        session.tap("y", "Return")
        self.assertEqual(adapter.receive(3), b"xy\n")
        self.close(session)

    def test_the_rate_end_of_line_and_stop_bits_chosen_in_one_run_are_the_next_runs(self):
        with tempfile.TemporaryDirectory(prefix="monitor-settings-") as config:
            first = self.start(config)
            self.choose(first, layout.PORT_COMBO, layout.PORT_POPUP_MARGIN, layout.PORT_FIRST_ENTRY, b"COM Port0")
            first.click(*layout.BAUD_COMBO)
            first.wait_until(lambda: screen_text.popup_at(first, layout.BAUD_POPUP_MARGIN), "the baud rates open")
            first.wheel_down(*layout.BAUD_POPUP_INSIDE, 5)
            first.wait_until(lambda: screen_text.scroll_grab_at(first, layout.BAUD_SCROLL_GRAB_BOTTOM),
                             "the baud rates scrolled to their end")
            first.click(*layout.BAUD_115200_SCROLLED)
            self.assertIsNotNone(first.stdout.wait_for(lambda lines: b"Baud: 115200" in lines))
            self.choose(first, layout.EOL_COMBO, layout.EOL_POPUP_MARGIN, layout.EOL_BOTH,
                        b"Selected end of line: Both NL & CR")
            history_menu.choose_line_setting(first, "Stop bits", 1)  # 2, kept for the connect
            self.close(first)
            with open(os.path.join(config, "serial-monitor", "settings.ini"), encoding="utf-8") as file:
                written = file.read()
            for line in ('port = "/dev/ttyUSB9"', "baud = 115200", "end_of_line = crlf",
                         '"/dev/ttyUSB9" = 115200', "stop_bits = 2"):
                self.assertIn(line + "\n", written)

            second = self.start(config)
            # The port chosen last is chosen again, at its rate; Connect is still the user's.
            listed = second.stdout.wait_for(lambda lines: b"COM Port0" in lines)
            self.assertIsNotNone(listed, f"the port not chosen again: {second.stdout.lines()}")
            self.assertNotIn(CONNECTED, second.stderr.lines())
            self.connect(second)
            self.assertEqual(port_rate(self.adapter.port_link), 115200)
            self.assertTrue(control_flags(self.adapter.port_link) & CSTOPB, "not two stop bits")
            self.click_input_field(second, 0)
            second.tap("h", "i", "Return")
            self.assertEqual(self.adapter.receive(4), b"hi\r\n")
            self.close(second)


if __name__ == "__main__":
    unittest.main()
