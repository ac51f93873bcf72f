"""Reading the window's state off its pixels, without OCR.

The font is monospaced, 14 px a character, so how far the ink of a line of text
reaches tells how many characters it shows; the caret of the input field is the only
ink that spans a whole line's height.
"""

from testkit import layout

CARET_HEIGHT = layout.LINE_HEIGHT - 3  # the caret is the font size less 2 px; glyphs are far shorter


# Text is near white; every background and frame of the dark style has far less red.
_INK = bytes(1 if red > 110 else 0 for red in range(256))


def _ink_rows(red_rows):
    return [row.translate(_INK) for row in red_rows]


def columns_shown(red_rows):
    """Characters that a band of pixel rows shows, counted from its left edge (0 when empty)."""
    rightmost = max(row.rfind(1) for row in _ink_rows(red_rows))
    return 0 if rightmost < 0 else rightmost // layout.CHAR_WIDTH + 1


def history_columns(session, row_count):
    """Characters shown on each of the history panel's first row_count lines."""
    top = layout.history_ink_band(0)[0]
    rows = session.red_rows(layout.HISTORY_LEFT, top, layout.HISTORY_RIGHT,
                            layout.history_ink_band(row_count - 1)[1])
    return [columns_shown(rows[line * layout.LINE_HEIGHT:(line + 1) * layout.LINE_HEIGHT])
            for line in range(row_count)]


def history_lines(text, columns=layout.HISTORY_COLUMNS):
    """Characters on each panel line for a history text: carriage returns draw nothing,
    trailing blanks show no ink, and a line longer than the panel wraps. (The texts
    used have no blank that a wrap could break at.)"""
    counts = []
    for line in text.replace("\r", "").split("\n"):
        while len(line) > columns:
            counts.append(columns)
            line = line[columns:]
        counts.append(len(line.rstrip(" ")))
    return counts


def caret_after(session, characters):
    """Whether the input field's caret stands after that many characters."""
    x = layout.INPUT_TEXT_LEFT + layout.CHAR_WIDTH * characters
    rows = _ink_rows(session.red_rows(x - 2, layout.INPUT_TOP, x + 3, layout.INPUT_BOTTOM))
    return any(sum(row[column] for row in rows) >= CARET_HEIGHT for column in range(5))


def popup_at(session, point):
    """Whether a popup or tooltip covers point: their near-black, unlike the blue panels
    and frames beneath."""
    red, green, blue = session.pixel(*point)
    return max(red, green, blue) < 40 and blue - red < 10


def scroll_grab_at(session, point):
    red, green, blue = session.pixel(*point)
    return red > 60 and abs(red - blue) < 8


def wait_for_history(session, text, what=None):
    """Waits until the history panel shows text, line for line, and nothing below it."""
    expected = history_lines(text) + [0]  # and nothing below it
    seen = []

    def shown():
        seen[:] = history_columns(session, len(expected))
        return seen == expected
    told = what or f"the history {text!r}"
    session.wait_until(shown, lambda: f"{told}: characters per line {expected}, last seen {seen}")
