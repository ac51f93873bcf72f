"""Text as devices write it, in the real program's full-history view, end to end on the
pty adapter: an ESP-IDF red error line and a green line drawn in their colours without
the escape text, and with "Colours" off the escapes shown.
"""

import os
import time
import unittest

from testkit import history_menu
from testkit import layout
from testkit.adapter_case import PAST_THE_PURGE, AdapterTestCase
from testkit.monitor_session import MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

CONNECTED = b"useSerial:: Successfully connected to COM1"
RED_TEXT = b"E (312) wifi: connect failed"
GREEN_TEXT = b"I (318) boot: all fine"
COLOURED = b"\x1b[0;31m" + RED_TEXT + b"\x1b[0m\r\n\x1b[0;32m" + GREEN_TEXT + b"\x1b[0m\r\n"


def is_red(pixel):
    red, green, blue = pixel
    return red > 180 and green < 130 and blue < 130


def is_green(pixel):
    red, green, blue = pixel
    return green > 150 and red < 130 and blue < 130


class TerminalTextTest(AdapterTestCase):
    def setUp(self):
        super().setUp()
        self.session = MonitorSession(PROGRAM, self.display, args=("/dev/ttyUSB9", "115200", "--full-history"))
        self.addCleanup(self.session.kill)
        self.assertIsNotNone(self.session.stderr.wait_for(lambda seen: CONNECTED in seen), self.session.stderr.lines())
        time.sleep(PAST_THE_PURGE)

    def row_pixels(self, row):
        top, bottom = layout.history_ink_band(row)
        return self.session.rgb_rows(layout.HISTORY_LEFT, top, layout.HISTORY_RIGHT - 20, bottom)

    def columns(self, row, ink):
        """Characters the row shows, counted by the rightmost pixel that ink() takes."""
        rightmost = max((x for line in self.row_pixels(row) for x, pixel in enumerate(line) if ink(pixel)), default=-1)
        return 0 if rightmost < 0 else rightmost // layout.CHAR_WIDTH + 1

    def test_coloured_lines_show_in_their_colours_without_the_escapes(self):
        self.adapter.send_all(COLOURED)
        # Row 0 is the connect's marker; the error, then the fine line.
        self.session.wait_until(lambda: self.columns(1, is_red) == len(RED_TEXT), "the error line in red")
        self.session.wait_until(lambda: self.columns(2, is_green) == len(GREEN_TEXT), "the fine line in green")
        self.session.screenshot(os.path.join(ARTIFACTS, "terminal_text_colours.png"))
        self.assertEqual(self.columns(1, lambda pixel: max(pixel) > 110), len(RED_TEXT), "no escape text")
        self.assertFalse(any(is_red(pixel) for line in self.row_pixels(2) for pixel in line))

        history_menu.choose(self.session, "Colours")
        self.session.move(*layout.NEUTRAL)
        shown = len(b"?[0;31m") + len(RED_TEXT) + len(b"?[0m")
        columns = [0]

        def escapes_shown():
            columns[0] = self.columns(1, lambda pixel: max(pixel) > 110)
            return columns[0] == shown
        try:
            self.session.wait_until(escapes_shown, lambda: f"the escapes shown with Colours off ({columns[0]} columns)",
                                    timeout=10)
        finally:
            self.session.screenshot(os.path.join(ARTIFACTS, "terminal_text_no_colours.png"))
        self.assertFalse(any(is_red(pixel) for line in self.row_pixels(1) for pixel in line))
        copied = history_menu.copied_history(self.session) or b""
        self.assertIn(COLOURED.replace(b"\r\n", b"\n"), copied, "Copy keeps the bytes as received")
        self.assertEqual(self.session.close_and_drain(), 0)


if __name__ == "__main__":
    unittest.main()
