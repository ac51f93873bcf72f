/*
 * Keeps one row count per stored line, under the line's absolute number. syncRows does nothing
 * while revision, clears and layout are unchanged, recounts everything after a clear or layout
 * change, and otherwise drops old lines and appends new ones.
 */
#include "gui/views/history_rows.h"

namespace {

void countAll(HistoryRows& rows, const history::HistoryStore& store, const RowCounter& count) {
    rows.index.restart(store.firstLine());
    ++rows.countings;
    for (history::LineNumber line = store.firstLine(); line < store.endLine(); ++line) {
        rows.index.append(count(store, line));
    }
}

bool lastIsOpen(const history::HistoryStore& store) {
    return !store.empty() && store.line(store.endLine() - 1).open;
}

}  // namespace

uint64_t syncRows(HistoryRows& rows, const history::HistoryStore& store, const RowLayout& layout,
                  const RowCounter& count) {
    const bool sameStore = rows.counted && rows.clears == store.clears();
    const bool sameLayout = rows.layout == layout;
    if (sameStore && sameLayout && rows.revision == store.revision()) return 0;
    uint64_t arrived = 0;
    if (!sameStore || !sameLayout) {
        countAll(rows, store, count);
    } else {
        // Before the check below, since dropping may leave no last line to recount.
        rows.index.dropBefore(store.firstLine());
        // The newest line counted may have grown since.
        const bool recountLast = rows.lastOpen && rows.index.endEntry() > rows.index.firstEntry();
        if (recountLast) rows.index.popBack();
        const history::LineNumber from = rows.index.endEntry() + (recountLast ? 1 : 0);
        arrived = store.endLine() > from ? store.endLine() - from : 0;
        for (history::LineNumber line = rows.index.endEntry(); line < store.endLine(); ++line) {
            rows.index.append(count(store, line));
        }
    }
    rows.layout = layout;
    rows.counted = true;
    rows.revision = store.revision();
    rows.clears = store.clears();
    rows.lastOpen = lastIsOpen(store);
    return arrived;
}
