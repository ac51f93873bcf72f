/*
 * Turns a held place or the following state into a top row, and a requested row back into either.
 * Reading goes through topRow, which bounds the result to the rows there are; moves go through
 * scrollTo, which resumes following or stores a new place.
 */
#include "gui/views/view_position.h"

#include <algorithm>

uint64_t lastTopRow(const RowSpace& rows, uint64_t rowsInSight) {
    const uint64_t total = rows.totalRows();
    // Compared first because the unsigned subtraction would wrap: 5 rows with 20 in sight give 0.
    return total > rowsInSight ? total - rowsInSight : 0;
}

uint64_t topRow(const ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight) {
    const uint64_t last = lastTopRow(rows, rowsInSight);
    if (position.following || rows.totalRows() == 0) return last;
    if (position.top.entry < rows.firstEntry()) return 0;
    if (position.top.entry >= rows.endEntry()) return last;
    const uint64_t row = rows.rowOf(position.top.entry) + position.top.rowInEntry;
    // A recount can leave the held row past the last top row: row 90 of 100 with 20 in sight
    // becomes 80.
    return std::min(row, last);
}

void follow(ViewPosition& position) {
    position.following = true;
    position.newLines = 0;
}

void scrollTo(ViewPosition& position, const RowSpace& rows, int64_t row, uint64_t rowsInSight) {
    const uint64_t last = lastTopRow(rows, rowsInSight);
    // The sign is tested before the cast, since -1 as unsigned would pass for a huge row and start
    // following.
    if (row >= 0 && static_cast<uint64_t>(row) >= last) {
        follow(position);
        return;
    }
    position.following = false;
    position.top = rows.placeOf(row < 0 ? 0 : static_cast<uint64_t>(row));
}

void scrollBy(ViewPosition& position, const RowSpace& rows, int64_t delta, uint64_t rowsInSight) {
    // Starting from topRow makes this work while following too: with 100 rows and 20 in sight, a
    // page up goes from 80 to 61.
    const int64_t from = static_cast<int64_t>(topRow(position, rows, rowsInSight));
    scrollTo(position, rows, from + delta, rowsInSight);
}

// A page keeps one row of the one before in sight.
int64_t pageRows(uint64_t rowsInSight) { return rowsInSight > 1 ? static_cast<int64_t>(rowsInSight) - 1 : 1; }

void pageUp(ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight) {
    scrollBy(position, rows, -pageRows(rowsInSight), rowsInSight);
}

void pageDown(ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight) {
    scrollBy(position, rows, pageRows(rowsInSight), rowsInSight);
}

void toStart(ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight) {
    scrollTo(position, rows, 0, rowsInSight);
}

void bringIntoView(ViewPosition& position, const RowSpace& rows, RowPlace place, uint64_t rowsInSight) {
    if (place.entry < rows.firstEntry() || place.entry >= rows.endEntry()) return;
    const uint64_t row = rows.rowOf(place.entry) + place.rowInEntry;
    const uint64_t top = topRow(position, rows, rowsInSight);
    if (row >= top && row < top + rowsInSight) return;
    // Out of sight, the row comes to a third of the way down, with what led to it above.
    const int64_t lead = static_cast<int64_t>(rowsInSight / 3);
    // With 30 rows in sight, row 100 asks for top row 90; scrollTo takes a negative result as 0.
    scrollTo(position, rows, static_cast<int64_t>(row) - lead, rowsInSight);
}

void noteArrived(ViewPosition& position, uint64_t lines) {
    if (!position.following) position.newLines += lines;
}

std::string groupedNumber(uint64_t number) {
    std::string digits = std::to_string(number);
    // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567,
    // then 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string newLinesLabel(uint64_t lines) {
    return groupedNumber(lines) + (lines == 1 ? " new line \xe2\x86\x93" : " new lines \xe2\x86\x93");
}
