"""The history panel's context menu of the running program: opened by a right click in
the panel, its items chosen by where they stand below the pointer.

The menu opens at the pointer with the popup padding (8 px) above its first item; items
are a line (26 px) and the item spacing (4 px) apart, and each separator (after the third
and after the tenth; with the plot on, "Save plot data" after the third comes before
them) adds its 1 px and a spacing more.
"""

import subprocess

from testkit import layout
from testkit import screen_text
from testkit.monitor_session import WAIT_SECONDS

ITEMS = ["Copy history", "Save history", "logging", "Full history", "Show timestamps", "View as hex", "Colours",
         "CR starts a line", "Show sent", "Plot", "Line settings", "DTR", "RTS", "Reset device"]
SEPARATORS_AFTER = (3, 10)
PLOT_ITEMS = ITEMS[:3] + ["Save plot data"] + ITEMS[3:]
PLOT_SEPARATORS_AFTER = (4, 11)
SEPARATOR_HEIGHT = 1 + 4
# Opened here the menu fits below the pointer, "Save plot data" included: high in the
# history panel, or in the plot while that is on.
MENU_AT = (640, 200)


def item_offset(item, plot_on=False):
    """Where item's middle stands below the point the menu was opened at."""
    items, separators = (PLOT_ITEMS, PLOT_SEPARATORS_AFTER) if plot_on else (ITEMS, SEPARATORS_AFTER)
    row = items.index(item)
    below_separators = SEPARATOR_HEIGHT * sum(1 for after in separators if row >= after)
    return 8 + layout.ROW_PITCH * row + below_separators + layout.LINE_HEIGHT // 2


def choose(session, item, at=MENU_AT, plot_on=False):
    """Opens the menu at the point at, chooses item, and waits until the menu has closed;
    plot_on: the menu holds "Save plot data"."""
    x, y = at
    session.right_click(x, y)
    margin = (x + 4, y + 4)
    session.wait_until(lambda: screen_text.popup_at(session, margin), "the history's menu")
    session.click(x + 60, y + item_offset(item, plot_on))
    session.wait_until(lambda: not screen_text.popup_at(session, margin), "the menu closed")
    session.move(*layout.NEUTRAL)


def copied_history(session):
    """ "Copy history", then the clipboard as xclip reads it (None when it cannot)."""
    choose(session, "Copy history")
    result = subprocess.run(["xclip", "-out", "-selection", "clipboard"], env=session.display.env(),
                            capture_output=True, timeout=WAIT_SECONDS)
    return result.stdout if result.returncode == 0 else None


LINE_SETTINGS = ["Data bits", "Parity", "Stop bits", "Flow control"]


def _right_edge(session, x, y):
    """The last point right of (x, y) up to which a popup covers the row without a break."""
    while x + 2 < 1280 and screen_text.popup_at(session, (x + 2, y)):
        x += 2
    return x


def _open_submenu(session, menu_right, item_y):
    """Hovers the item of the menu ending at menu_right whose middle is at item_y, waits
    for its submenu (opened beside the menu, its first item level with the one hovered),
    and returns where the submenu ends, read on its top margin."""
    session.move(menu_right - 60, item_y)
    margin_y = item_y - layout.LINE_HEIGHT // 2 - 4
    session.wait_until(lambda: screen_text.popup_at(session, (menu_right + 20, margin_y)), "the submenu open")
    return _right_edge(session, menu_right + 20, margin_y)


def choose_line_setting(session, setting, row, at=MENU_AT):
    """"Line settings", then setting's submenu, then its row-th choice."""
    x, y = at
    session.right_click(x, y)
    margin = (x + 4, y + 4)
    session.wait_until(lambda: screen_text.popup_at(session, margin), "the history's menu")
    menu_right = _right_edge(session, *margin)
    line_settings_y = y + item_offset("Line settings")
    settings_right = _open_submenu(session, menu_right, line_settings_y)
    setting_y = line_settings_y + layout.ROW_PITCH * LINE_SETTINGS.index(setting)
    choices_right = _open_submenu(session, settings_right, setting_y)
    session.click(choices_right - 30, setting_y + layout.ROW_PITCH * row)
    session.wait_until(lambda: not screen_text.popup_at(session, margin), "the menu closed")
    session.move(*layout.NEUTRAL)
