"""Where the monitor's widgets are, in window pixels.

The layout is fixed: a 1280x720 window, font scale 2.0 (ProggyClean at 26 px, each
character 14 px wide) and the default style (window padding 8,8, frame padding 4,3,
item spacing 8,4), so a frame is 32 px high and a row of widgets 36 px apart.
Checked against a screenshot of the running program.
"""

CHAR_WIDTH = 14
LINE_HEIGHT = 26
ROW_PITCH = 30  # a popup entry: one line and the item spacing

TOP_ROW_Y = 24
REFRESH = (96, TOP_ROW_Y)          # x 8..184
PORT_COMBO = (370, TOP_ROW_Y)      # x 205..567
BAUD_COMBO = (789, TOP_ROW_Y)      # x 719..859
CONNECT = (1063, TOP_ROW_Y)        # x 1010..1116
DISCONNECT = (1198, TOP_ROW_Y)     # x 1124..1272

# The history panel: x 8..1272, y 44..676, no padding of its own.
HISTORY_LEFT, HISTORY_TOP, HISTORY_RIGHT = 8, 44, 1272
HISTORY_COLUMNS = (HISTORY_RIGHT - HISTORY_LEFT) // CHAR_WIDTH

BOTTOM_ROW_Y = 696
CLEAR = (47, BOTTOM_ROW_Y)         # x 8..86
INPUT_LEFT, INPUT_TOP, INPUT_RIGHT, INPUT_BOTTOM = 112, 680, 912, 712
INPUT_TEXT_LEFT = INPUT_LEFT + 4
# Clicked here, right of any text we type: the caret goes to the end of the text. The
# field's tooltip then opens right of the pointer, clear of the text.
INPUT_CLICK = (430, BOTTOM_ROW_Y)
# The field's tooltip, hovered from INPUT_CLICK, covers this point of the field.
INPUT_TOOLTIP_POINT = (700, 684)
EOL_COMBO = (1050, BOTTOM_ROW_Y)   # x 920..1180
SEND = (1230, BOTTOM_ROW_Y)        # x 1188..1272

# Somewhere that reacts to nothing: the middle of the history panel.
NEUTRAL = (640, 400)


def popup_entry_below(combo_x, popup_top, row):
    """Centre of the row-th visible entry of a combo popup (popup padding 8)."""
    return combo_x, popup_top + 8 + ROW_PITCH * row + LINE_HEIGHT // 2


# Points on a popup's margin, where no entry's highlight reaches and the closed popup
# leaves a lighter panel: the popup's own colour there tells that it is open.
PORT_POPUP_TOP = 40
PORT_POPUP_MARGIN = (208, 60)  # over the history panel
PORT_FIRST_ENTRY = popup_entry_below(386, PORT_POPUP_TOP, 0)
BAUD_POPUP_TOP = 40
BAUD_POPUP_MARGIN = (722, 200)  # left margin; the list opens scrolled to the chosen rate
BAUD_POPUP_INSIDE = (780, 150)
# The baud popup shows 8 of its 20 rates; scrolled to its end its first row is the
# 13th rate, 115200, and its scroll bar's grab reaches the popup's bottom.
BAUD_POPUP_HEIGHT = ROW_PITCH * 8 - 4 + 16
BAUD_SCROLL_GRAB_BOTTOM = (852, BAUD_POPUP_TOP + BAUD_POPUP_HEIGHT - 6)
BAUD_115200_SCROLLED = popup_entry_below(780, BAUD_POPUP_TOP, 0)

# The end-of-line popup has no room below the bottom row and opens above it:
# 4 entries, 132 px high, ending at the box's top (y 680).
EOL_POPUP_TOP = INPUT_TOP - (ROW_PITCH * 4 - 4 + 16)
EOL_POPUP_MARGIN = (1000, EOL_POPUP_TOP + 3)
EOL_BOTH = popup_entry_below(1000, EOL_POPUP_TOP, 3)


def history_ink_band(row):
    """The pixel rows that the ink of history line row can reach: glyphs start 4 px
    below the line's top and descenders reach 2 px into the next line."""
    top = HISTORY_TOP + LINE_HEIGHT * row + 3
    return top, top + LINE_HEIGHT
