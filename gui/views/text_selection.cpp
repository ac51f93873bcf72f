/*
 * Changes and reads a selection held as two points, anchor and cursor. A press sets them, a drag
 * moves the cursor until the release, and either point may come first in the text. Readers go
 * through selectionBegin and selectionEnd, which put them in order.
 */
#include "gui/views/text_selection.h"

#include <algorithm>

void pressAt(TextSelection& selection, TextPoint point, bool shift) {
    // Shift keeps the old anchor; with nothing active there is none to keep, so it acts as a plain
    // press.
    if (!shift || !selection.active) selection.anchor = point;
    selection.cursor = point;
    selection.active = true;
    selection.dragging = true;
}

void dragTo(TextSelection& selection, TextPoint point) {
    if (selection.dragging) selection.cursor = point;
}

void releaseDrag(TextSelection& selection) { selection.dragging = false; }

namespace {

enum class ByteClass { Blank, Word, Other };

ByteClass classOf(unsigned char byte) {
    if (byte == ' ' || byte == '\t') return ByteClass::Blank;
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61). Bytes
    // from 0x80 count as word, so a character of several bytes is not split.
    if (byte >= 0x80 || byte == '_' || (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')) {
        return ByteClass::Word;
    }
    return ByteClass::Other;
}

}  // namespace

void selectWord(TextSelection& selection, uint64_t line, std::string_view text, uint64_t column) {
    if (text.empty()) return;
    // A column past the end means the last byte: column 9 of "abc" becomes 2.
    size_t at = static_cast<size_t>(std::min<uint64_t>(column, text.size() - 1));
    const ByteClass kind = classOf(static_cast<unsigned char>(text[at]));
    // A blank leaves the selection as it was.
    if (kind == ByteClass::Blank) return;
    size_t from = at;
    while (from > 0 && classOf(static_cast<unsigned char>(text[from - 1])) == kind) --from;
    size_t to = at + 1;
    while (to < text.size() && classOf(static_cast<unsigned char>(text[to])) == kind) ++to;
    selection.anchor = TextPoint{line, from};
    selection.cursor = TextPoint{line, to};
    selection.active = true;
    // Ends the drag, so that a dragTo before the next press does not move the word's end.
    selection.dragging = false;
}

void selectAll(TextSelection& selection, TextPoint first, TextPoint end) {
    selection.anchor = first;
    selection.cursor = end;
    selection.active = true;
    selection.dragging = false;
}

void clearSelection(TextSelection& selection) { selection = TextSelection(); }

bool hasSelection(const TextSelection& selection) {
    // A click without movement is active but has both points in one place, so it selects nothing.
    return selection.active && !(selection.anchor == selection.cursor);
}

TextPoint selectionBegin(const TextSelection& selection) { return std::min(selection.anchor, selection.cursor); }
TextPoint selectionEnd(const TextSelection& selection) { return std::max(selection.anchor, selection.cursor); }

ColumnRange selectedColumns(const TextSelection& selection, uint64_t line, uint64_t length) {
    if (!hasSelection(selection)) return {};
    const TextPoint begin = selectionBegin(selection);
    const TextPoint end = selectionEnd(selection);
    if (line < begin.line || line > end.line) return {};
    const uint64_t from = line == begin.line ? std::min(begin.column, length) : 0;
    // A selection that goes on past this line takes its line break: one column more.
    const uint64_t to = line == end.line ? std::min(end.column, length) : length + 1;
    // An empty line in the middle still gives [0, 1), its line break.
    return from < to ? ColumnRange{from, to} : ColumnRange{};
}
