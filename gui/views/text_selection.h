// The full-history view's selection: from where a press began (the anchor) to where the
// pointer is (the cursor), in the lines' shown text. A drag moves the cursor, a press
// with Shift extends it, a double click takes a word, Ctrl+A everything. Plain.
#pragma once

#include <cstdint>
#include <string_view>

// Before the byte `column` of the shown text of line `line`.
struct TextPoint {
    uint64_t line = 0;
    uint64_t column = 0;
};

inline bool operator<(const TextPoint& a, const TextPoint& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}
inline bool operator==(const TextPoint& a, const TextPoint& b) { return a.line == b.line && a.column == b.column; }

struct TextSelection {
    bool active = false;  // something is or is being selected
    bool dragging = false;
    TextPoint anchor;
    TextPoint cursor;
};

// A press at point; with shift, an active selection extends to it instead.
void pressAt(TextSelection& selection, TextPoint point, bool shift);
// While the button is held after a press.
void dragTo(TextSelection& selection, TextPoint point);
void releaseDrag(TextSelection& selection);
// The word around column of the line's text: letters, digits and '_' (and any byte
// outside ASCII), or else the run of other non-blank bytes; nothing on a blank.
void selectWord(TextSelection& selection, uint64_t line, std::string_view text, uint64_t column);
void selectAll(TextSelection& selection, TextPoint first, TextPoint end);
void clearSelection(TextSelection& selection);

// Whether anything lies between anchor and cursor.
bool hasSelection(const TextSelection& selection);
TextPoint selectionBegin(const TextSelection& selection);
TextPoint selectionEnd(const TextSelection& selection);
// The part of a line of length bytes that is selected, as [from, to); empty when none.
struct ColumnRange {
    uint64_t from = 0;
    uint64_t to = 0;
};
ColumnRange selectedColumns(const TextSelection& selection, uint64_t line, uint64_t length);
