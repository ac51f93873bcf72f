"""Text as devices write it, in the real program's full-history view, end to end on the
pty adapter: an ESP-IDF red error line and a green line drawn in their colours without
the escape text, and with "Colours" off the escapes shown; a Cyrillic and a CJK line drawn
with their glyphs, not '?', in the full-history view and in the specified panel.
"""

import os
import time
import unittest

from testkit import history_menu
from testkit import layout
from testkit.adapter_case import AdapterTestCase

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

RED_TEXT = b"E (312) wifi: connect failed"
GREEN_TEXT = b"I (318) boot: all fine"
CYRILLIC = "Привет, мир".encode()
CJK = "中文日本語".encode()
QUESTION_MARKS = b"??????"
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
        self.session = self.start_connected(PROGRAM, "115200", "--full-history")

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

    def cells(self, row, count):
        """The ink of the row's first count character cells, each as a tuple of rows of booleans."""
        pixels = self.row_pixels(row)
        return [tuple(tuple(max(pixel) > 110 for pixel in line[cell * layout.CHAR_WIDTH:(cell + 1) * layout.CHAR_WIDTH])
                      for line in pixels) for cell in range(count)]

    def check_scripts(self, first_row, view):
        """Rows first_row.. hold the '?' line, the Cyrillic line and the CJK line."""
        question = self.cells(first_row, 1)[0]
        self.assertTrue(any(any(line) for line in question), f"{view}: the question marks drawn")
        cyrillic = self.cells(first_row + 1, len(CYRILLIC.decode()))
        self.assertTrue(all(any(any(line) for line in cell) for cell in cyrillic[:6]), f"{view}: every Cyrillic letter inked")
        self.assertNotIn(question, cyrillic, f"{view}: no Cyrillic letter drawn as '?'")
        # Five wide characters take ten columns.
        self.assertGreaterEqual(self.columns(first_row + 2, lambda pixel: max(pixel) > 110), 9,
                                f"{view}: the CJK line two columns a character")
        self.assertNotIn(question, self.cells(first_row + 2, 10), f"{view}: no CJK character drawn as '?'")

    def test_every_script_is_drawn_with_its_glyphs_in_both_views(self):
        self.adapter.send_all(QUESTION_MARKS + b"\n" + CYRILLIC + b"\n" + CJK + b"\n")
        self.session.wait_until(lambda: self.columns(3, lambda pixel: max(pixel) > 110) >= 9, "the CJK line")
        time.sleep(0.5)
        self.session.screenshot(os.path.join(ARTIFACTS, "terminal_text_scripts_full.png"))
        self.check_scripts(1, "the full-history view")
        history_menu.choose(self.session, "Full history")
        time.sleep(0.5)
        self.session.screenshot(os.path.join(ARTIFACTS, "terminal_text_scripts_panel.png"))
        # The specified panel: the loaded line, then the three lines.
        self.check_scripts(1, "the specified panel")
        self.assertEqual(self.session.close_and_drain(), 0)


if __name__ == "__main__":
    unittest.main()
