/*
 * Keeps running totals of rows, so that an entry's rows are the difference of two neighbours and a
 * row is found by binary search. Dropping old entries leaves the totals alone and moves base_ up
 * instead.
 */
#include "gui/views/row_index.h"

#include <algorithm>

void RowIndex::restart(uint64_t next) {
    first_ = next;
    base_ = 0;
    ends_.clear();
}

void RowIndex::append(uint64_t rows) { ends_.push_back((ends_.empty() ? base_ : ends_.back()) + rows); }

void RowIndex::popBack() {
    if (!ends_.empty()) ends_.pop_back();
}

void RowIndex::dropBefore(uint64_t first) {
    // With totals 2, 5, 6 and base_ 0, dropping one entry leaves 5, 6 and base_ 2: 4 rows.
    while (first_ < first && !ends_.empty()) {
        base_ = ends_.front();
        ends_.pop_front();
        ++first_;
    }
    // With no entry left, numbering goes on from first, even past entries that were never
    // appended.
    if (ends_.empty()) first_ = std::max(first_, first);
}

// endEntry() is allowed here and gives totalRows(); rowsOf needs an entry that is kept.
uint64_t RowIndex::rowOf(uint64_t entry) const {
    const uint64_t at = entry - first_;
    return (at == 0 ? base_ : ends_[at - 1]) - base_;
}

uint64_t RowIndex::rowsOf(uint64_t entry) const {
    const uint64_t at = entry - first_;
    return ends_[at] - (at == 0 ? base_ : ends_[at - 1]);
}

RowPlace RowIndex::placeOf(uint64_t row) const {
    // The first entry whose rows end past the row.
    const auto end = std::upper_bound(ends_.begin(), ends_.end(), base_ + row);
    // An entry of no rows is passed over, as its total is not past the row.
    const uint64_t entry = first_ + static_cast<uint64_t>(end - ends_.begin());
    return RowPlace{entry, row - rowOf(entry)};
}
