// Where a view of the history stands: at the end, following what arrives, or scrolled
// away and held at a row of an entry, which keeps its place while lines arrive, while
// the ring drops the oldest, and across a new count of the rows. Scrolled away, it
// counts the lines that arrived meanwhile for the button that brings it back.
#pragma once

#include <cstdint>
#include <string>

#include "gui/views/row_index.h"

struct ViewPosition {
    bool following = true;    // at the end; the rest holds while scrolled away
    RowPlace top;             // the row at the top of the view
    uint64_t newLines = 0;    // lines arrived since the view left the end
};

// The rows the view can start at: the last screenful starts at the last one.
uint64_t lastTopRow(const RowSpace& rows, uint64_t rowsInSight);
// The row at the top of the view, counted from the first row kept. Held on an entry
// the ring has dropped, the view stands at the first row.
uint64_t topRow(const ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight);

// To a row; at or past the last top row the view follows again.
void scrollTo(ViewPosition& position, const RowSpace& rows, int64_t row, uint64_t rowsInSight);
void scrollBy(ViewPosition& position, const RowSpace& rows, int64_t delta, uint64_t rowsInSight);
void pageUp(ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight);
void pageDown(ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight);
void toStart(ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight);
void follow(ViewPosition& position);
// Puts the entry's row in sight, moving as little as it takes.
void bringIntoView(ViewPosition& position, const RowSpace& rows, RowPlace place, uint64_t rowsInSight);

// Lines that have just arrived; counted while scrolled away.
void noteArrived(ViewPosition& position, uint64_t lines);

// "1,234 new lines ↓" (and "1 new line ↓").
std::string newLinesLabel(uint64_t lines);
// 1234567 as "1,234,567".
std::string groupedNumber(uint64_t number);
