"""The plot of the real program, end to end on the pty adapter: two labelled sine waves
at 100 lines a second with --plot show as two lines of their colours across the plot,
with their labels in the legend, and "Save plot data" writes every sample to the log
folder.
"""

import csv
import math
import os
import re
import tempfile
import time

from testkit import history_menu
from testkit import layout
from testkit.adapter_case import AdapterTestCase

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())

SAVED = re.compile(rb"^Saved the plot data to (.+\.csv) \((\d+) samples\)$")
LINES = 1200  # past the 1,000 samples in view: the lines run across the whole plot
RATE = 100
# The first two series' colours.
SINE = (0x4E, 0xA8, 0xFF)
COSINE = (0xFF, 0x8C, 0x1A)
# The plot lies above the text: its controls and legend on its first row, then the plot.
LEGEND_TOP, LEGEND_BOTTOM = layout.HISTORY_TOP, layout.HISTORY_TOP + 32
PLOT_TOP, PLOT_BOTTOM = LEGEND_BOTTOM + 8, 370
PLOT_LEFT, PLOT_RIGHT = 80, layout.HISTORY_RIGHT - 12


def line(number):
    return b"sine:%.4f,cosine:%.4f\r\n" % (math.sin(number / 40), 2 * math.cos(number / 40))


def near(pixel, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class PlotTest(AdapterTestCase):
    def setUp(self):
        super().setUp()
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        env = {"HOME": self.home.name, "XDG_CONFIG_HOME": os.path.join(self.home.name, ".config")}
        self.session = self.start_connected(PROGRAM, "115200", "--plot", env=env)

    def send_paced(self):
        start = time.monotonic()
        for number in range(LINES):
            delay = start + number / RATE - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self.adapter.send(line(number))

    def columns_with(self, rows, colour):
        """The pixel columns of the plot in which the colour shows."""
        return {x for row in rows for x, pixel in enumerate(row) if near(pixel, colour)}

    def legend_label_columns(self, rows, colour):
        """Characters of the label after the colour's swatch in the legend (0: no swatch)."""
        swatch = sorted(self.columns_with(rows, colour))
        if not swatch:
            return 0
        ink = [any(row[x][0] > 110 and not near(row[x], colour) for row in rows) for x in range(len(rows[0]))]
        x = swatch[-1] + 1
        while x < len(ink) and not ink[x]:
            x += 1
        first = x
        last = x
        while x < len(ink) and x - last <= layout.CHAR_WIDTH:
            if ink[x]:
                last = x
            x += 1
        return (last - first) // layout.CHAR_WIDTH + 1

    def test_two_sine_waves_show_across_the_plot_in_their_colours_and_every_sample_is_saved(self):
        self.send_paced()
        time.sleep(0.5)
        self.session.screenshot(os.path.join(ARTIFACTS, "plot.png"))
        rows = self.session.rgb_rows(PLOT_LEFT, PLOT_TOP, PLOT_RIGHT, PLOT_BOTTOM)
        width = PLOT_RIGHT - PLOT_LEFT
        for colour in (SINE, COSINE):
            columns = self.columns_with(rows, colour)
            # Across the plot: in each tenth of its width.
            tenths = {x * 10 // width for x in columns}
            self.assertEqual(tenths, set(range(10)), f"{colour} in {len(columns)} columns")
        # The cosine swings twice as far: its line reaches higher and lower.
        heights = {colour: [y for y, row in enumerate(rows) for pixel in row if near(pixel, colour)]
                   for colour in (SINE, COSINE)}
        self.assertLess(min(heights[COSINE]), min(heights[SINE]))
        self.assertGreater(max(heights[COSINE]), max(heights[SINE]))
        legend = self.session.rgb_rows(layout.HISTORY_LEFT, LEGEND_TOP, layout.HISTORY_RIGHT, LEGEND_BOTTOM)
        self.assertEqual(self.legend_label_columns(legend, SINE), len("sine"))
        self.assertEqual(self.legend_label_columns(legend, COSINE), len("cosine"))

        history_menu.choose(self.session, "Save plot data", plot_on=True)
        seen = self.session.stdout.wait_for(lambda lines: any(SAVED.match(one) for one in lines))
        self.assertIsNotNone(seen, self.session.stdout.lines())
        path, count = next(SAVED.match(one) for one in seen if SAVED.match(one)).groups()
        self.assertEqual(int(count), LINES)
        self.assertTrue(path.decode().startswith(os.path.join(self.home.name, "Documents", "Serial Monitor")), path)
        with open(path, newline="") as file:
            table = list(csv.reader(file))
        self.assertEqual(table[0], ["sample", "time", "sine", "cosine"])
        self.assertEqual(len(table), LINES + 1)
        for number, row in enumerate(table[1:]):
            sine, cosine = float("%.4f" % math.sin(number / 40)), float("%.4f" % (2 * math.cos(number / 40)))
            self.assertEqual(row[0], str(number))
            self.assertRegex(row[1], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$")
            self.assertEqual((float(row[2]), float(row[3])), (sine, cosine), row)
