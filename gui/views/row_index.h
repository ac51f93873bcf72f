// The rows of a sequence of entries (the history's lines, or those a filter keeps) as a
// view lays them out: how many rows each takes at the view's width, counted once when
// it arrives and anew only when the layout changes, and the way from a row to its entry
// and back. Entries are numbered absolutely, so that dropping the oldest moves no
// other's number. Plain: the counts come from the view.
#pragma once

#include <cstdint>
#include <deque>

// A row of the view: the entry it shows and which of the entry's rows it is.
struct RowPlace {
    uint64_t entry = 0;
    uint64_t rowInEntry = 0;
};

// What any view's rows answer: the full history's, the filter's, the hex dump's.
class RowSpace {
public:
    virtual ~RowSpace() = default;
    virtual uint64_t firstEntry() const = 0;
    virtual uint64_t endEntry() const = 0;
    virtual uint64_t totalRows() const = 0;
    // The first row of entry, counted from the first row kept; entry lies in the space.
    virtual uint64_t rowOf(uint64_t entry) const = 0;
    // The place of row, which is below totalRows().
    virtual RowPlace placeOf(uint64_t row) const = 0;
};

class RowIndex : public RowSpace {
public:
    // Empty, with the next entry numbered next.
    void restart(uint64_t next);
    void append(uint64_t rows);
    // Forgets the newest entry, to count it again.
    void popBack();
    // Forgets the entries before first.
    void dropBefore(uint64_t first);

    uint64_t firstEntry() const override { return first_; }
    uint64_t endEntry() const override { return first_ + ends_.size(); }
    uint64_t totalRows() const override { return ends_.empty() ? 0 : ends_.back() - base_; }
    uint64_t rowOf(uint64_t entry) const override;
    RowPlace placeOf(uint64_t row) const override;
    uint64_t rowsOf(uint64_t entry) const;

private:
    uint64_t first_ = 0;
    uint64_t base_ = 0;           // rows counted before first_
    std::deque<uint64_t> ends_;   // the rows counted up to and including each entry
};

// Rows of 16 bytes: entry n is the row of bytes from 16 n on, so a row keeps its
// number as bytes arrive and as the oldest go.
class UniformRows : public RowSpace {
public:
    void set(uint64_t first, uint64_t end) {
        first_ = first;
        end_ = end;
    }
    uint64_t firstEntry() const override { return first_; }
    uint64_t endEntry() const override { return end_; }
    uint64_t totalRows() const override { return end_ - first_; }
    uint64_t rowOf(uint64_t entry) const override { return entry - first_; }
    RowPlace placeOf(uint64_t row) const override { return RowPlace{first_ + row, 0}; }

private:
    uint64_t first_ = 0;
    uint64_t end_ = 0;
};
