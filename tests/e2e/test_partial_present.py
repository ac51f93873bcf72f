"""What the real program puts into its window frame by frame while lines trickle in (on
software GL only the rows that changed, the history's text moved by a copy) is what it
draws whole: the window read back, then covered and uncovered, which has the program draw
and show the whole frame again, and read back once more."""

import os
import time
import unittest

from Xlib import X

from testkit import layout
from testkit.adapter_case import PAST_THE_PURGE, AdapterTestCase
from testkit.monitor_session import MonitorSession

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

CONNECTED = b"useSerial:: Successfully connected to COM1"
LINES = 60
LINE_PERIOD = 0.05
# Everything above the send row, whose text cursor blinks.
SHOWN = (0, 0, 1280, layout.INPUT_TOP - 4)


class PartialPresentTest(AdapterTestCase):
    def trickle(self, args):
        session = MonitorSession(PROGRAM, self.display, args=("/dev/ttyUSB9", "115200", *args))
        self.addCleanup(session.kill)
        self.assertIsNotNone(session.stderr.wait_for(lambda seen: CONNECTED in seen), session.stderr.lines())
        session.move(*layout.NEUTRAL)
        time.sleep(PAST_THE_PURGE)
        for number in range(LINES):
            self.adapter.send(b"line %d, wrapped past the panel's edge %s\n" % (number, b"x" * (number % 3 * 40)))
            time.sleep(LINE_PERIOD)
        time.sleep(0.5)
        return session

    def cover_and_uncover(self, session):
        """An expose of the whole window: it draws the whole frame again."""
        root = session.window.query_tree().root
        cover = root.create_window(0, 0, 1920, 1080, 0, X.CopyFromParent, override_redirect=True)
        cover.map()
        session.connection.sync()
        time.sleep(0.2)
        cover.destroy()
        session.connection.sync()
        time.sleep(0.5)

    def check_same_after_whole_draw(self, args, name, shown=SHOWN):
        session = self.trickle(args)
        kept = session.rgb_rows(*shown)
        session.screenshot(os.path.join(ARTIFACTS, f"partial-{name}-kept.png"))
        self.cover_and_uncover(session)
        whole = session.rgb_rows(*shown)
        session.screenshot(os.path.join(ARTIFACTS, f"partial-{name}-whole.png"))
        apart = [row for row in range(len(kept)) if kept[row] != whole[row]]
        self.assertEqual(apart, [], f"rows apart from the whole draw (screenshots in {ARTIFACTS})")

    def test_the_specified_panel_shows_what_a_whole_draw_shows(self):
        self.check_same_after_whole_draw((), "panel")

    def test_the_full_history_view_shows_what_a_whole_draw_shows(self):
        self.check_same_after_whole_draw(("--full-history",), "full-history")

    def test_the_plot_drawn_by_the_gls_lines_shows_what_a_whole_draw_shows(self):
        # Each line's number is a sample: the series' line strips move with every line, and
        # the text below moves by a copy.
        self.check_same_after_whole_draw(("--plot",), "plot")


if __name__ == "__main__":
    unittest.main()
