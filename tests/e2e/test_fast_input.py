"""The real program given keys as fast as automation, barcode scanners and remote desktops
send them: each key pressed and released back to back, several keys within one frame.

Runs in a private mount namespace like test_end_to_end, with the same USB adapter made of a
socat pty. The clipboard is served by xclip.
"""

import os
import sys
import time
import unittest

from testkit import clipboard, x_display
from testkit import layout
from testkit.adapter_case import PAST_THE_PURGE, AdapterTestCase
from testkit import screen_text
from testkit.monitor_session import MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]

PORT_LIST_LINES = 3
EOL_NEW_LINE = layout.popup_entry_below(1000, layout.EOL_POPUP_TOP, 1)
TAPS = 20
PASTES = 10
# How long a tap that is taken shows its effect at the latest; a lost one is counted once
# this has passed, so that the run goes on and the count tells how many were lost.
EFFECT_SECONDS = 2.0


class FastInputTest(AdapterTestCase):
    def setUp(self):
        super().setUp()
        self.session = session = MonitorSession(PROGRAM, self.display)
        self.addCleanup(session.kill)
        self.assertIsNotNone(session.stdout.wait_for(lambda lines: len(lines) >= PORT_LIST_LINES))
        session.open_popup(layout.PORT_COMBO, layout.PORT_POPUP_MARGIN, "the port list")
        session.click(*layout.PORT_FIRST_ENTRY)
        self.assertIsNotNone(session.stdout.wait_for(lambda lines: b"COM Port0" in lines))
        session.click(*layout.CONNECT)
        self.assertIsNotNone(session.stderr.wait_for(lambda lines: len(lines) >= 1), "no connect line")
        time.sleep(PAST_THE_PURGE)
        session.open_popup(layout.EOL_COMBO, layout.EOL_POPUP_MARGIN, "the end-of-line list")
        session.click(*EOL_NEW_LINE)
        self.assertIsNotNone(session.stdout.wait_for(lambda lines: b"Selected end of line: New Line" in lines))

    def click_input_field(self, characters_in_it):
        # Off the field first: xdotool's synced move waits long for a pointer already in place.
        self.session.move(*layout.NEUTRAL)
        self.session.click(*layout.INPUT_CLICK)
        self.session.wait_until(lambda: screen_text.caret_after(self.session, characters_in_it),
                                f"the caret after {characters_in_it} characters")

    def serve_clipboard(self, text):
        clipboard.serve(self, self.session, text)

    def close(self):
        session = self.session
        self.assertEqual(session.close(), 0)
        self.assertEqual(self.adapter.pending(), b"", "bytes the device was not meant to get")
        for stream, pipe in ((session.stdout, session.process.stdout), (session.stderr, session.process.stderr)):
            stream.finish()
            pipe.close()

    def test_return_tapped_right_after_typed_text_sends_the_line_every_time(self):
        session, adapter = self.session, self.adapter
        sent = 0
        for _ in range(TAPS):
            # Enter leaves the field: a click goes back into it, as a user's would.
            self.click_input_field(0)
            session.tap("a", "b", "c", "Return")
            if adapter.receive(4, timeout=EFFECT_SECONDS) == b"abc\n":
                sent += 1
                continue
            # The tap was lost: Return held until the line goes clears the field for the next try.
            session.key_down("Return")
            self.assertEqual(adapter.receive(4), b"abc\n")
            session.key_up("Return")
        print(f"\nReturn tapped after typed text: {sent} of {TAPS} lines sent", file=sys.stderr)
        self.assertEqual(sent, TAPS)
        self.close()

    def test_a_tapped_ctrl_v_pastes_every_time(self):
        session, adapter = self.session, self.adapter
        self.serve_clipboard(b"xy")
        self.click_input_field(0)
        pasted = 0
        for _ in range(PASTES):
            session.tap("ctrl+v")
            if x_display.wait_for(lambda: screen_text.caret_after(session, 2 * (pasted + 1)), EFFECT_SECONDS):
                pasted += 1
        print(f"\nctrl+v tapped: {pasted} of {PASTES} pasted", file=sys.stderr)
        session.tap("Return")
        self.assertEqual(adapter.receive(2 * pasted + 1), b"xy" * pasted + b"\n")
        self.assertEqual(pasted, PASTES)
        self.close()

    def test_pasted_lines_are_sent_one_by_one_and_the_rest_stays_in_the_field(self):
        session, adapter = self.session, self.adapter
        self.serve_clipboard(b"reset\nstart\nx")
        self.click_input_field(0)
        session.tap("ctrl+v")
        self.assertEqual(adapter.receive(len(b"reset\nstart\n")), b"reset\nstart\n")
        shown = session.stdout.wait_for(lambda lines: lines.count(b"Sending input over serial") >= 2)
        self.assertIsNotNone(shown, f"console: {session.stdout.lines()}")
        at = shown.index(b"Before concatenation: ")
        self.assertEqual(shown[at:], [b"Before concatenation: ", b"After concatenation: reset", b"",
                                      b"Sending input over serial",
                                      b"Before concatenation: reset", b"", b"After concatenation: start", b"",
                                      b"Sending input over serial"])
        # What followed the last break waits in the field for its Enter.
        self.click_input_field(1)
        session.tap("Return")
        self.assertEqual(adapter.receive(2), b"x\n")
        self.close()


if __name__ == "__main__":
    unittest.main()
