#include "gui/views/history_rows.h"

namespace {

void countAll(HistoryRows& rows, const HistoryLines& lines, const RowCounter& count) {
    rows.index.restart(lines.firstLine());
    for (uint64_t line = lines.firstLine(); line < lines.endLine(); ++line) rows.index.append(count(lines, line));
}

// A store that has started again no longer holds the lines counted.
bool startedAgain(const HistoryRows& rows, const HistoryLines& lines) {
    return lines.endLine() < rows.index.endEntry() || lines.firstLine() < rows.index.firstEntry();
}

}  // namespace

uint64_t syncRows(HistoryRows& rows, const HistoryLines& lines, const RowLayout& layout, const RowCounter& count) {
    const bool sameStore = rows.counted && !startedAgain(rows, lines);
    if (sameStore && rows.layout == layout && rows.revision == lines.revision()) return 0;
    uint64_t arrived = 0;
    if (!sameStore || !(rows.layout == layout)) {
        countAll(rows, lines, count);
    } else {
        rows.index.dropBefore(lines.firstLine());
        // The newest line counted may have grown since.
        const bool recountLast = rows.lastOpen && rows.index.endEntry() > rows.index.firstEntry();
        if (recountLast) rows.index.popBack();
        const uint64_t from = rows.index.endEntry();
        arrived = lines.endLine() - from - (recountLast ? 1 : 0);
        for (uint64_t line = from; line < lines.endLine(); ++line) rows.index.append(count(lines, line));
    }
    rows.layout = layout;
    rows.counted = true;
    rows.revision = lines.revision();
    rows.lastOpen = lines.endLine() > lines.firstLine() && !lines.ended(lines.endLine() - 1);
    return arrived;
}
