"""The real program, end to end, with a USB serial adapter made of a socat pty.

Runs inside a private mount namespace (see in_private_namespace.sh): a fake sysfs
and /dev there make the pty appear as /dev/ttyUSB9 behind an FT232R, and the
program finds it as it would find a real adapter.
"""

import os
import sys
import time
import unittest

from testkit import x_display
from testkit import layout
from testkit.adapter_case import PAST_THE_PURGE, AdapterTestCase
from testkit import screen_text
from testkit.monitor_session import MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

ADAPTER = "/dev/ttyUSB9 - FT232R USB UART (COM1)"
PORT_LIST = [b"Adding device with friendly name: " + ADAPTER.encode(),
             b"Available port: " + ADAPTER.encode(),
             b"com_ports_list size: 1"]
INITIAL_HISTORY = "Serial monitor loaded correctly. \n"

# What the device sends, one burst at a time, and what the panel shows of it.
DEVICE_BURSTS = [
    b"hello\n",
    b"line two\n",
    b"T=1\rT=2\rT=3\r",                   # a device that ends its lines with CR alone
    b"%s%n%x\n",                          # shown as it is, never taken as a format
    b"before\0after\n",                   # the zero byte is left out, the rest shown
    b"0123456789" * 29 + b"012345678\n",  # 300 bytes at once, more than one read takes
]
TYPED = "AT+ID? 25% ok"
GONE_LINE = b"useSerial:: Failed to clear comm error. Error code: 5"
SENT_BY_BUTTON = "ping"
# Long enough for a few of the link's attempts, made about every 500 ms.
ATTEMPTS_WHILE_AWAY = 1.5
# The attempts' rate and the frame loop's wake-ups make it at most about 0.75 s; the
# rest is room for a loaded machine.
RECONNECT_LIMIT = 3.0


class ConsoleScript:
    """The lines a stream must have shown so far, in order; checked as the run goes."""

    def __init__(self, test, stream, name):
        self._test, self._stream, self._name = test, stream, name
        self.expected = []

    def expect(self, *lines):
        self.expected += lines
        count = len(self.expected)
        seen = self._stream.wait_for(lambda shown: len(shown) >= count)
        shown = self._stream.lines()
        self._test.assertIsNotNone(seen, f"{self._name}: waited for {self.expected[len(shown):]}, "
                                         f"got only {shown}")
        self._test.assertEqual(shown[:count], self.expected, f"{self._name} so far")

    def check_complete(self):
        lines, ends_with_newline = self._stream.finish()
        self._test.assertEqual(lines, self.expected, f"all of {self._name}")
        self._test.assertTrue(ends_with_newline, f"{self._name} ends inside a line")


class EndToEndTest(AdapterTestCase):
    def setUp(self):
        super().setUp()
        self.session = MonitorSession(PROGRAM, self.display)
        self.addCleanup(self.session.kill)
        self.out = ConsoleScript(self, self.session.stdout, "standard output")
        self.err = ConsoleScript(self, self.session.stderr, "standard error")
        # The first frame pauses, then lists the ports.
        self.out.expect(*PORT_LIST)
        screen_text.wait_for_history(self.session, INITIAL_HISTORY, "the initial line")

    def shot(self, name):
        self.session.screenshot(os.path.join(ARTIFACTS, f"e2e-{name}.png"))

    # -- steps a user takes ------------------------------------------------------------

    def choose_adapter(self):
        self.session.open_popup(layout.PORT_COMBO, layout.PORT_POPUP_MARGIN, "the port list open")
        self.shot("port-list")
        self.session.click(*layout.PORT_FIRST_ENTRY)
        self.out.expect(b"COM Port0")

    def choose_115200(self):
        session = self.session
        self.session.open_popup(layout.BAUD_COMBO, layout.BAUD_POPUP_MARGIN, "the baud rates open")
        # 115200 lies below the popup's eight rows: the wheel brings the list's end into view.
        session.wheel_down(*layout.BAUD_POPUP_INSIDE, 5)
        session.wait_until(lambda: screen_text.scroll_grab_at(session, layout.BAUD_SCROLL_GRAB_BOTTOM),
                           "the baud rates scrolled to their end")
        self.shot("baud-rates")
        session.click(*layout.BAUD_115200_SCROLLED)
        self.out.expect(b"Baud: 115200")

    def connect(self):
        self.session.click(*layout.CONNECT)
        self.err.expect(b"useSerial:: Successfully connected to COM1")
        time.sleep(PAST_THE_PURGE)

    def disconnect(self):
        self.session.click(*layout.DISCONNECT)
        self.out.expect(b"useSerial:: Successfully disconnected from COM1")

    def click_input_field(self, characters_in_it):
        self.session.click(*layout.INPUT_CLICK)
        self.session.wait_until(lambda: screen_text.caret_after(self.session, characters_in_it),
                                f"the caret after {characters_in_it} characters")

    def move_off_input_field(self):
        """The pointer leaves the field, and its tooltip goes; the field keeps the keyboard."""
        session = self.session
        tooltip_shown = lambda: screen_text.popup_at(session, layout.INPUT_TOOLTIP_POINT)
        session.wait_until(tooltip_shown, "the input field's tooltip")
        session.move(*layout.NEUTRAL)
        session.wait_until(lambda: not tooltip_shown(), "the tooltip gone")

    def type_text(self, text):
        self.session.type(text)
        self.session.wait_until(lambda: screen_text.caret_after(self.session, len(text)),
                                f"{text!r} typed")

    def choose_both_nl_and_cr(self):
        self.session.open_popup(layout.EOL_COMBO, layout.EOL_POPUP_MARGIN, "the end-of-line choices open")
        self.shot("end-of-line")
        self.session.click(*layout.EOL_BOTH)
        self.out.expect(b"Selected end of line: Both NL & CR", b"End Of Line3")

    def send_by_button(self, text):
        self.click_input_field(0)
        self.type_text(text)
        self.session.click(*layout.SEND)
        self.out.expect(b"Send button pressed", b"Sending input over serial")

    # -- the tests -----------------------------------------------------------------------

    def test_a_user_connects_watches_sends_clears_disconnects_and_closes(self):
        session, adapter = self.session, self.adapter
        session.click(*layout.REFRESH)
        self.out.expect(b"Refresh button was pressed once ", b"", *PORT_LIST)
        self.choose_adapter()
        self.choose_115200()
        self.connect()

        history = INITIAL_HISTORY
        for burst in DEVICE_BURSTS:
            adapter.send(burst)
            history += burst.decode().replace("\0", "")
            screen_text.wait_for_history(self.session, history, f"what the device sent up to {burst[:12]!r}")
        self.shot("received")

        self.click_input_field(0)
        self.type_text(TYPED)
        self.choose_both_nl_and_cr()
        # Choosing took the field's focus: back into it, the text still there, and Enter.
        self.click_input_field(len(TYPED))
        self.move_off_input_field()
        self.shot("typed")
        session.key_down("Return")
        self.out.expect(b"Before concatenation: ", b"After concatenation: " + TYPED.encode() + b"\r", b"",
                        b"Sending input over serial")
        session.key_up("Return")
        self.assertEqual(adapter.receive(len(TYPED) + 2), TYPED.encode() + b"\r\n")

        self.send_by_button(SENT_BY_BUTTON)
        self.assertEqual(adapter.receive(len(SENT_BY_BUTTON)), SENT_BY_BUTTON.encode())

        session.click(*layout.CLEAR)
        screen_text.wait_for_history(self.session, "History cleared\n", "the cleared history")
        self.shot("cleared")
        self.disconnect()
        self.assertEqual(adapter.pending(), b"", "bytes the device was not meant to get")

        self.assertEqual(session.close(), 0)
        self.out.check_complete()
        self.err.check_complete()

    def test_an_adapter_pulled_out_and_plugged_back_in_is_reconnected_by_itself(self):
        adapter = self.adapter
        self.choose_adapter()
        self.connect()
        history = INITIAL_HISTORY + "before unplug\n"
        adapter.send(b"before unplug\n")
        screen_text.wait_for_history(self.session, history, "what the device sent")

        adapter.unplug()
        unplugged_at = time.monotonic()
        self.err.expect(GONE_LINE)
        # While the link waits the window runs on: what is typed shows, and the
        # committed line fails as a write.
        self.send_by_button("lost")
        self.err.expect(b"useSerial:: Failed to write to serial port")
        self.shot("unplugged")
        # Several attempts fail meanwhile, and write nothing.
        time.sleep(max(0.0, unplugged_at + ATTEMPTS_WHILE_AWAY - time.monotonic()))

        returned_at = adapter.plug()
        self.err.expect(b"useSerial:: Successfully connected to COM1")
        connected_at = time.monotonic()
        # The reconnect purges the port after its line, as connect does.
        time.sleep(PAST_THE_PURGE)
        history += "after replug\n"
        adapter.send(b"after replug\n")
        sent_at = time.monotonic()
        screen_text.wait_for_history(self.session, history, "what the device sent after the replug")
        shown_at = time.monotonic()
        print(f"\nreconnect: {1000 * (connected_at - returned_at):.0f} ms from the device's return to "
              f"the connect line; bytes sent {1000 * (sent_at - connected_at):.0f} ms after it show in the "
              f"history {1000 * (shown_at - sent_at):.0f} ms later", file=sys.stderr)
        self.assertLess(connected_at - returned_at, RECONNECT_LIMIT, "the reconnect came late")
        self.send_by_button("back")
        self.assertEqual(adapter.receive(4), b"back")

        # Pulled out again, and this time the user gives up on it.
        adapter.unplug()
        self.err.expect(GONE_LINE)
        self.disconnect()
        # Back in after Disconnect: no attempt is made, so no connect line comes.
        adapter.plug()
        time.sleep(ATTEMPTS_WHILE_AWAY)

        self.assertEqual(self.session.close(), 0)
        self.out.check_complete()
        self.err.check_complete()


if __name__ == "__main__":
    unittest.main()
