"""The real program on a desktop: at the content scales of HiDPI screens, with its own window
icon, and copying its history to the clipboard, read back with xclip.

Runs in a private mount namespace like test_end_to_end, with the same USB adapter made of a
socat pty. The display is large enough for the window at content scale 2.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "cmake"))
from testkit import history_menu
from testkit import x_display
from testkit import history_menu
from testkit import layout
from testkit.adapter_case import PAST_THE_PURGE, AdapterTestCase
from testkit import screen_text
from embed_icon import read_rgba_png  # noqa: E402
from testkit.monitor_session import MonitorSession

from Xlib import X  # noqa: E402

PROGRAM = os.environ["SERIAL_MONITOR_BIN"]
ARTIFACTS = os.environ.get("TEST_ARTIFACT_DIR", os.getcwd())
ICON_SVG = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "serial-monitor.svg")

ADAPTER = b"/dev/ttyUSB9 - FT232R USB UART (COM1)"
PORT_LIST = [b"Adding device with friendly name: " + ADAPTER, b"Available port: " + ADAPTER,
             b"com_ports_list size: 1"]
INITIAL_HISTORY = b"Serial monitor loaded correctly. \n"
# The GL clear colour (0.45, 0.55, 0.60) as 8-bit red, green, blue: where it shows, nothing
# of the monitor window is drawn.
BARE_BACKGROUND = (115, 140, 153)
ICON_SIZES = [16, 32, 48, 64, 128]


def bare_pixels(window, width, height, band=90):
    """How many pixels of the window show the clear colour, within 2 of each channel."""
    near = [bytes(1 if abs(value - wanted) <= 2 else 0 for value in range(256))
            for wanted in BARE_BACKGROUND]
    count = 0
    for top in range(0, height, band):
        rows = min(band, height - top)
        data = window.get_image(0, top, width, rows, X.ZPixmap, 0xFFFFFFFF).data
        blue, green, red = (data[channel::4] for channel in range(3))
        masks = [int.from_bytes(channel.translate(table), "big")
                 for channel, table in zip((red, green, blue), near)]
        count += bin(masks[0] & masks[1] & masks[2]).count("1")
    return count


def size_hints(session):
    hints = session.window.get_wm_normal_hints()
    return (hints.min_width, hints.min_height), (hints.max_width, hints.max_height)


def window_icons(session):
    """{size: ARGB pixels} from the window's _NET_WM_ICON, in the order the program gave them."""
    atom = session.connection.intern_atom("_NET_WM_ICON")
    prop = session.window.get_full_property(atom, X.AnyPropertyType)
    values = list(prop.value) if prop else []
    icons, at = {}, 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        if width != height:
            raise AssertionError(f"icon of {width}x{height} is not square")
        icons[width] = [value & 0xFFFFFFFF for value in values[at + 2:at + 2 + width * height]]
        at += 2 + width * height
    return icons


def svg_as_argb(size, work_dir):
    png = os.path.join(work_dir, f"expected-icon-{size}.png")
    subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--output", png,
                    ICON_SVG], check=True)
    _, _, rgba = read_rgba_png(png)
    return [rgba[at + 3] << 24 | rgba[at] << 16 | rgba[at + 1] << 8 | rgba[at + 2]
            for at in range(0, len(rgba), 4)]


class DesktopTest(AdapterTestCase):
    DISPLAY_SIZE = (2640, 1500)

    def start(self, dpi=96):
        """The program on a desktop of that DPI (96 is content scale 1), its port list shown."""
        x_display.merge_resources(self.display.name, f"Xft.dpi: {dpi}\n")
        session = MonitorSession(PROGRAM, self.display)
        self.addCleanup(session.kill)
        listed = session.stdout.wait_for(lambda lines: len(lines) >= len(PORT_LIST))
        self.assertEqual(listed, PORT_LIST, "the first frame's port list")
        return session

    def close(self, session, errors=()):
        """Closes the window; standard error must have said just errors."""
        self.assertEqual(session.close(), 0)
        session.stdout.finish()
        err = session.stderr.finish()
        session.process.stdout.close()
        session.process.stderr.close()
        self.assertEqual(err, (list(errors), True), "standard error")

    def test_at_content_scales_1_5_and_2_the_monitor_fills_its_window(self):
        for dpi, scale in ((144, 1.5), (192, 2)):
            with self.subTest(scale=scale):
                self.check_scaled_window(self.start(dpi), scale)

    def check_scaled_window(self, session, scale):
        """The window at scale, filled, and its "Refresh List" where the scaled layout puts it."""
        try:
            width, height = int(1280 * scale), int(720 * scale)
            geometry = session.window.get_geometry()
            self.assertEqual((geometry.width, geometry.height), (width, height))
            self.assertEqual(size_hints(session), ((width, height), (width, height)),
                             "the window still cannot be resized")

            # The first frames may still be on their way; none that follows shows bare background.
            session.wait_until(lambda: bare_pixels(session.window, width, height) == 0,
                               lambda: f"no bare background, "
                                       f"{bare_pixels(session.window, width, height)} pixels show it")
            session.screenshot(os.path.join(ARTIFACTS, f"desktop-scale-{scale}.png"))

            x, y = layout.REFRESH
            session.click(round(x * scale), round(y * scale))
            pressed = [b"Refresh button was pressed once ", b""] + PORT_LIST
            shown = session.stdout.wait_for(lambda lines: len(lines) >= 2 * len(PORT_LIST) + 2)
            self.assertIsNotNone(shown, f"no refresh line after a click on the scaled button: "
                                        f"{session.stdout.lines()}")
            self.assertEqual(shown[len(PORT_LIST):], pressed)
            self.close(session)
        finally:
            session.kill()

    def test_the_window_carries_the_icon_in_five_sizes_made_from_the_svg(self):
        session = self.start()
        icons = window_icons(session)
        self.assertEqual(list(icons), ICON_SIZES)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                pixels = icons[size]
                self.assertEqual(pixels, svg_as_argb(size, self.machine.work_dir))
                # A transparent corner, and the dark glass of the screen at (100, 70) of 128.
                self.assertEqual(pixels[0] >> 24, 0)
                self.assertEqual(pixels[int(70 * size / 128) * size + int(100 * size / 128)], 0xFF10191E)
        self.close(session)

    def test_copy_history_puts_every_byte_the_device_sent_on_the_clipboard(self):
        session = self.start()
        session.open_popup(layout.PORT_COMBO, layout.PORT_POPUP_MARGIN, "the port list")
        session.click(*layout.PORT_FIRST_ENTRY)
        chosen = session.stdout.wait_for(lambda lines: len(lines) > len(PORT_LIST))
        self.assertEqual(chosen[len(PORT_LIST):], [b"COM Port0"])
        session.click(*layout.CONNECT)
        connected = session.stderr.wait_for(lambda lines: len(lines) >= 1)
        self.assertEqual(connected, [b"useSerial:: Successfully connected to COM1"])
        time.sleep(PAST_THE_PURGE)

        sent = b"T=1\rT=2\r%s 100% \x1b[1mbold\x1b[0m \xff\xfe caf\xc3\xa9\ttab\nlast line\n"
        self.adapter.send(sent)
        expected = INITIAL_HISTORY + sent
        copied = []

        def copy_and_read():
            copied[:] = [self.copy_history(session)]
            return copied[0] == expected
        session.wait_until(copy_and_read, lambda: f"the history on the clipboard, last read {copied}")
        self.close(session, connected)

    def copy_history(self, session):
        """Right click in the history, "Copy history", and the clipboard as xclip reads it."""
        return history_menu.copied_history(session)


if __name__ == "__main__":
    unittest.main()
