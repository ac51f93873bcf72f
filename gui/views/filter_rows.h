// The rows of "Only matching lines": the lines the search has found matching, each with
// the rows the full view counted for it, numbered in the filter's own order so that the
// filter's position holds while matches arrive and the ring drops the oldest.
#pragma once

#include <cstdint>
#include <deque>

#include "gui/views/history_rows.h"
#include "history/history_search.h"

struct FilterRows {
    RowIndex index;                          // entry n shows lines[n - index.firstEntry()]
    std::deque<history::LineNumber> lines;
    bool lastOpen = false;                   // the last one is the store's open line, which may stop matching
};

// Empties the filter, for a search started again or rows counted anew.
void restartFilterRows(FilterRows& filter);
// Brings the filter in step with the search; the matching lines it took that are new.
uint64_t syncFilterRows(FilterRows& filter, const history::HistorySearch& search, const HistoryRows& rows,
                        const history::HistoryStore& store);
// The filter's entry for line, or the first after it; endEntry() when none.
uint64_t filterEntryOf(const FilterRows& filter, history::LineNumber line);
