#include "gui/views/history_copy.h"

#include <algorithm>

namespace {

// The columns [from, to) of the line, to past its text taking its line break.
void copyLine(std::string& out, const HistoryLines& lines, uint64_t line, uint64_t from, uint64_t to,
              bool timestamps) {
    const std::string text = shownLineText(lines, line);
    if (timestamps && from == 0 && lines.kind(line) != LineKind::Marker) out += serial::arrivalStamp(lines.arrival(line));
    const uint64_t textEnd = std::min<uint64_t>(to, text.size());
    if (from < textEnd) out.append(text, static_cast<size_t>(from), static_cast<size_t>(textEnd - from));
    if (to > text.size() && lines.ended(line)) out += '\n';
}

}  // namespace

std::string copiedText(const HistoryLines& lines, const TextSelection& selection, bool timestamps) {
    std::string out;
    const uint64_t first = lines.firstLine();
    const uint64_t end = lines.endLine();
    if (!hasSelection(selection)) {
        for (uint64_t line = first; line < end; ++line) copyLine(out, lines, line, 0, UINT64_MAX, timestamps);
        return out;
    }
    const TextPoint begin = selectionBegin(selection);
    const TextPoint last = selectionEnd(selection);
    for (uint64_t line = std::max(begin.line, first); line <= last.line && line < end; ++line) {
        const uint64_t from = line == begin.line ? begin.column : 0;
        const uint64_t to = line == last.line ? last.column : UINT64_MAX;
        copyLine(out, lines, line, from, to, timestamps);
    }
    return out;
}
