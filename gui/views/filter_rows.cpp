#include "gui/views/filter_rows.h"

#include <algorithm>

void restartFilterRows(FilterRows& filter) {
    filter.index.restart(filter.index.endEntry());
    filter.lines.clear();
    filter.lastOpen = false;
}

uint64_t syncFilterRows(FilterRows& filter, const history::HistorySearch& search, const HistoryRows& rows,
                        const history::HistoryStore& store) {
    uint64_t dropped = 0;
    while (!filter.lines.empty() && filter.lines.front() < rows.index.firstEntry()) {
        filter.lines.pop_front();
        ++dropped;
    }
    filter.index.dropBefore(filter.index.firstEntry() + dropped);
    const bool hadOpen = filter.lastOpen && !filter.lines.empty();
    if (hadOpen) {
        filter.lines.pop_back();
        filter.index.popBack();
    }
    const size_t count = search.matchingLineCount();
    size_t next = filter.lines.empty() ? 0 : search.matchingLineFrom(filter.lines.back() + 1);
    uint64_t taken = 0;
    for (; next < count; ++next) {
        const history::LineNumber line = search.matchingLine(next);
        if (line < rows.index.firstEntry() || line >= rows.index.endEntry()) continue;
        if (!filter.lines.empty() && line <= filter.lines.back()) continue;
        filter.lines.push_back(line);
        filter.index.append(rows.index.rowsOf(line));
        ++taken;
    }
    filter.lastOpen = !filter.lines.empty() && store.hasLine(filter.lines.back()) && store.line(filter.lines.back()).open;
    return hadOpen && taken > 0 ? taken - 1 : taken;
}

uint64_t filterEntryOf(const FilterRows& filter, history::LineNumber line) {
    const auto found = std::lower_bound(filter.lines.begin(), filter.lines.end(), line);
    return filter.index.firstEntry() + static_cast<uint64_t>(found - filter.lines.begin());
}
