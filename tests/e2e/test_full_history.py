"""The full-history view of the real program, end to end on the pty adapter: 50,000
numbered lines at 115200 with --full-history; the first and the last reachable, "Copy
history" holding every line exactly, find jumping to line 12,345, and the filter
showing only the matching lines.
"""

import os
import re
import subprocess
import time
import unittest

from testkit import history_menu
from testkit import layout
from testkit.adapter_case import AdapterTestCase
from testkit.monitor_session import WAIT_SECONDS

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

LINES = 50_000
NUMBERED = re.compile(rb"^(\d{5}) numbered line$")
# The panel's rows, 26 px apart from its top; the word double-clicked is the number.
ROWS_IN_SIGHT = (676 - layout.HISTORY_TOP) // layout.LINE_HEIGHT
NUMBER_X = layout.HISTORY_LEFT + 2 * layout.CHAR_WIDTH


def numbered(number):
    return b"%05d numbered line\n" % number


def row_middle(row, below=0):
    return layout.HISTORY_TOP + below + layout.LINE_HEIGHT * row + layout.LINE_HEIGHT // 2


class FullHistoryTest(AdapterTestCase):
    def setUp(self):
        super().setUp()
        self.session = self.start_connected(PROGRAM, "115200", "--full-history")
        self.sent = b"".join(numbered(number) for number in range(1, LINES + 1))
        self.adapter.send_all(self.sent)
        self.session.wait_until(lambda: self.copied().endswith(numbered(LINES)), "the last line copied")

    def clipboard(self):
        result = subprocess.run(["xclip", "-out", "-selection", "clipboard"], env=self.display.env(),
                                capture_output=True, timeout=WAIT_SECONDS)
        return result.stdout if result.returncode == 0 else b""

    def copied(self):
        return history_menu.copied_history(self.session) or b""

    def word_at(self, x, y):
        """The word a double click at x, y selects, as Ctrl+C copies it."""
        self.session.double_click(x, y)
        self.session.tap("ctrl+c")
        copied = [b""]

        def changed():
            copied[0] = self.clipboard()
            return NUMBERED.match(copied[0] + b" numbered line") is not None
        self.session.wait_until(changed, lambda: f"a number copied from {x}, {y}, last {copied[0][:80]!r}")
        return copied[0]

    def current_match_row(self, below):
        """The panel's row that holds the current match's strong highlight, or None."""
        rows = self.session.rgb_rows(layout.HISTORY_LEFT, layout.HISTORY_TOP + below, layout.HISTORY_RIGHT - 20, 676)
        for y, row in enumerate(rows):
            if sum(1 for red, green, blue in row if red > 200 and 90 < green < 170 and blue < 60) > 20:
                return y // layout.LINE_HEIGHT
        return None

    def ink_runs(self, top):
        """How many lines of text the panel shows from top down: runs of inked pixel rows."""
        rows = self.session.red_rows(layout.HISTORY_LEFT, top, layout.HISTORY_RIGHT - 20, 676)
        inked = [max(row) > 110 for row in rows]
        return sum(1 for at, ink in enumerate(inked) if ink and (at == 0 or not inked[at - 1]))

    def test_every_line_is_kept_reachable_copied_found_and_filtered(self):
        copied = self.copied().split(b"\n")
        received = [line for line in copied if not line.startswith("\u2500\u2500 ".encode())]
        self.assertEqual(b"\n".join(received), self.sent, "Copy history holds every line exactly")

        self.session.move(*layout.NEUTRAL)
        self.session.tap("ctrl+Home")
        # The connect's marker, then the first line.
        self.assertEqual(self.word_at(NUMBER_X, row_middle(1)), b"00001")
        self.session.tap("ctrl+End")
        self.assertEqual(self.word_at(NUMBER_X, row_middle(ROWS_IN_SIGHT - 1)), b"%05d" % LINES)
        self.session.screenshot(os.path.join(ARTIFACTS, "full_history_end.png"))

        self.session.tap("ctrl+f")
        self.session.type("12345")
        bar = layout.LINE_HEIGHT + 10  # the find bar above the rows: a frame and the item spacing
        self.session.wait_until(lambda: self.current_match_row(bar) is not None, "the current match highlighted")
        self.session.screenshot(os.path.join(ARTIFACTS, "full_history_find.png"))
        row = self.current_match_row(bar)
        self.assertEqual(self.word_at(NUMBER_X, row_middle(row, bar)), b"12345")

        self.session.tap("ctrl+f")
        self.session.tap("ctrl+a", "BackSpace")
        self.session.type("7777")
        # Lines 07777, 17777, 27777, 37777 and 47777 match.
        checkbox = (836, layout.HISTORY_TOP + 17)  # left of "Only matching lines"
        self.session.click(*checkbox)
        self.session.move(*layout.NEUTRAL)
        self.session.wait_until(lambda: self.ink_runs(layout.HISTORY_TOP + bar) == 5, "five matching lines")
        self.session.screenshot(os.path.join(ARTIFACTS, "full_history_filter.png"))
        self.assertEqual(self.word_at(NUMBER_X, row_middle(4, bar)), b"47777")
        self.assertEqual(self.session.close_and_drain(), 0)


class SentEchoTest(AdapterTestCase):
    """A line typed and sent shows in the full-history view after its arrow, dimmed."""

    def setUp(self):
        super().setUp()
        self.session = self.start_connected(PROGRAM, "115200", "--full-history")

    def row_colours(self, row):
        """The inked pixels of the panel's text row (0 the top one)."""
        top = layout.HISTORY_TOP + layout.LINE_HEIGHT * row
        rows = self.session.rgb_rows(layout.HISTORY_LEFT, top, layout.HISTORY_RIGHT - 20, top + layout.LINE_HEIGHT)
        return [pixel for line in rows for pixel in line if max(pixel) > 90]

    def test_a_typed_line_shows_dimmed_after_what_came(self):
        self.adapter.send_all(b"from the device\n")
        copied = lambda: history_menu.copied_history(self.session) or b""
        self.session.wait_until(lambda: copied().endswith(b"from the device\n"), "the device's line")
        self.session.click(*layout.INPUT_CLICK)
        self.session.type("ping")
        self.session.tap("Return")
        self.assertEqual(self.adapter.receive(4), b"ping")
        self.session.wait_until(lambda: copied().endswith("from the device\n\u2192 ping\n".encode()),
                                "the echo copied as sent")
        received, echoed = self.row_colours(1), self.row_colours(2)
        self.assertTrue(received and echoed, "both rows drawn")
        self.assertGreater(max(max(pixel) for pixel in received), 200)
        self.assertLess(max(max(pixel) for pixel in echoed), 170, "the echo dimmed")
        self.session.screenshot(os.path.join(ARTIFACTS, "sent_echo.png"))


if __name__ == "__main__":
    unittest.main()
