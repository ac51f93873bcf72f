/*
 * Builds the copied text from the store at the time of the call. copiedText walks the lines and
 * gives each a column range, where UINT64_MAX as the end means the rest of the line with its
 * break. copyPart then decides whether those columns count in the stored bytes or in the shown
 * text, and both ways end in copyColumns. The hex dump takes its own path through hexRowText and
 * ignores the selection.
 */
#include "gui/views/history_copy.h"

#include <algorithm>

#include "gui/views/shown_line.h"
#include "serial/link/arrival_time.h"

namespace {

// The break is copied only when the range reaches past the text and the line is not open: of
// "abc", columns 1 to UINT64_MAX give "bc" and a line feed, columns 1 to 3 give "bc" alone. A from
// at or past the end adds no text.
void copyColumns(std::string& out, std::string_view text, uint64_t from, uint64_t to, bool open) {
    const uint64_t textEnd = std::min<uint64_t>(to, text.size());
    if (from < textEnd) out += copyableText(text.substr(static_cast<size_t>(from), static_cast<size_t>(textEnd - from)));
    if (to > text.size() && !open) out += '\n';
}

// The columns [from, to) of the line; a `to` past its text takes its line break.
void copyLine(std::string& out, const history::HistoryStore& store, history::LineNumber line, uint64_t from,
              uint64_t to, bool timestamps, std::string& scratch) {
    const history::LineInfo info = store.line(line);
    const bool received = info.kind == history::LineKind::Received;
    const std::string_view bytes = store.lineView(line, scratch);
    const std::string_view text = received ? lineWithoutBreak(bytes) : bytes;
    if (timestamps && from == 0) out += serial::arrivalStamp(info.arrived);
    copyColumns(out, text, from, to, info.open);
}

// Columns of the text the view shows, where they differ from the bytes; else copyLine.
void copyPart(std::string& out, const history::HistoryStore& store, history::LineNumber line, uint64_t from,
              uint64_t to, bool timestamps, const ViewTextOptions& options, std::string& scratch) {
    // Without colours, or for a whole line, the shown text need not be built.
    if (!options.colours || (from == 0 && to == UINT64_MAX)) {
        copyLine(out, store, line, from, to, timestamps, scratch);
        return;
    }
    const std::string shown = viewLineText(store, line, options);
    // A range from column 0 to past the shown text is a whole line too, so its bytes are copied.
    // This can only be told once the shown text is known.
    if ((from == 0 && to > shown.size()) || store.kindOf(line) != history::LineKind::Received) {
        copyLine(out, store, line, from, to, timestamps, scratch);
        return;
    }
    const history::LineInfo info = store.line(line);
    if (timestamps && from == 0) out += serial::arrivalStamp(info.arrived);
    copyColumns(out, shown, from, to, info.open);
}

}  // namespace

std::string copiedText(const history::HistoryStore& store, const TextSelection& selection, bool timestamps,
                       const ViewTextOptions& text) {
    std::string out;
    std::string scratch;
    const history::LineNumber first = store.firstLine();
    const history::LineNumber end = store.endLine();
    if (!hasSelection(selection)) {
        for (history::LineNumber line = first; line < end; ++line) {
            copyLine(out, store, line, 0, UINT64_MAX, timestamps, scratch);
        }
        return out;
    }
    const TextPoint begin = selectionBegin(selection);
    const TextPoint last = selectionEnd(selection);
    for (history::LineNumber line = std::max(begin.line, first); line <= last.line && line < end; ++line) {
        const uint64_t from = line == begin.line && begin.line >= first ? begin.column : 0;
        const uint64_t to = line == last.line ? last.column : UINT64_MAX;
        copyPart(out, store, line, from, to, timestamps, text, scratch);
    }
    return out;
}

std::string hexDumpText(const history::HistoryStore& store, bool timestamps) {
    UniformRows rows;
    syncHexRows(rows, store);
    std::string out;
    for (uint64_t row = rows.firstEntry(); row < rows.endEntry(); ++row) out += hexRowText(store, row, timestamps) + '\n';
    return out;
}

std::string fullHistoryCopyText(const FullHistory& view, const history::HistoryStore& store, bool timestamps, bool hex) {
    return hex ? hexDumpText(store, timestamps) : copiedText(store, view.selection, timestamps, view.text);
}
