// History lines from a table, for the full-history view's tests: lines numbered from
// first, each with its kind and bytes, received lines at one second apart from noon.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "gui/views/history_lines.h"

// Holds history lines in memory behind the HistoryLines interface, so that a view can be tested
// without a real store. Line numbers go on counting when old lines are dropped: first_ is the
// number of the front line, and a lookup subtracts it to get the index. Received lines also have a
// place in a byte stream, whose end endOffset_ tracks. Each change to the lines raises revision_,
// which is how a reader can tell that something changed.
class TableLines : public HistoryLines {
public:
    struct Line {
        LineKind kind = LineKind::Received;
        std::string bytes;
        bool ended = true;
        uint64_t offset = 0;  // of a received line's first byte
    };

    void add(const std::string& bytes, bool ended = true, LineKind kind = LineKind::Received) {
        Line line{kind, bytes, ended, endOffset_};
        // The extra 1 is the line feed, which is not kept in bytes but takes a place in the
        // stream: an ended "abc" added at offset 0 moves the end to 4. Other kinds of line take no
        // offsets.
        if (kind == LineKind::Received) endOffset_ += bytes.size() + (ended ? 1 : 0);
        lines_.push_back(line);
        ++revision_;
    }
    // The newest line grows, or ends.
    void grow(const std::string& bytes, bool ended) {
        // Needs a newest line that is a received one and has not ended, since the end offset moves
        // by what is added here.
        lines_.back().bytes += bytes;
        lines_.back().ended = ended;
        endOffset_ += bytes.size() + (ended ? 1 : 0);
        ++revision_;
    }
    void dropFront(size_t count) {
        for (size_t i = 0; i < count && !lines_.empty(); ++i) lines_.pop_front();
        first_ += count;
        ++revision_;
    }
    void restart(uint64_t first) {
        lines_.clear();
        first_ = first;
        // Offsets start again at 0 while the revision goes on rising, so a restart cannot be taken
        // for an earlier state.
        endOffset_ = 0;
        ++revision_;
    }

    uint64_t firstLine() const override { return first_; }
    uint64_t endLine() const override { return first_ + lines_.size(); }
    LineKind kind(uint64_t line) const override { return at(line).kind; }
    std::string bytes(uint64_t line) const override { return at(line).bytes; }
    uint64_t length(uint64_t line) const override { return at(line).bytes.size(); }
    bool ended(uint64_t line) const override { return at(line).ended; }
    serial::ArrivalTime arrival(uint64_t line) const override {
        return serial::ArrivalTime{} + std::chrono::hours(12) + std::chrono::seconds(line);
    }
    // With no lines the first offset equals the end, which makes the range empty.
    uint64_t firstOffset() const override { return lines_.empty() ? endOffset_ : lines_.front().offset; }
    uint64_t endOffset() const override { return endOffset_; }
    std::string receivedBytes(uint64_t offset, uint64_t count) const override {
        std::string all;
        for (const Line& line : lines_) {
            if (line.kind == LineKind::Received) all += line.bytes + (line.ended ? "\n" : "");
        }
        // The text is rebuilt with its line feeds, so it starts at firstOffset and the offset is
        // made relative to that. With ended lines "ab" and "cd" from offset 0, asking for 2 bytes
        // at 3 gives "cd". The offset must lie between firstOffset and endOffset.
        return all.substr(static_cast<size_t>(offset - firstOffset()), static_cast<size_t>(count));
    }
    uint64_t revision() const override { return revision_; }
    uint64_t lineOfOffset(uint64_t offset) const override {
        uint64_t found = first_;
        for (uint64_t line = first_; line < endLine(); ++line) {
            // The last received line that starts at or before the offset wins, so a line feed
            // belongs to the line it ends. If none does, the first line is the answer.
            if (at(line).kind == LineKind::Received && at(line).offset <= offset) found = line;
        }
        return found;
    }

private:
    const Line& at(uint64_t line) const { return lines_[static_cast<size_t>(line - first_)]; }

    std::deque<Line> lines_;
    uint64_t first_ = 0;
    uint64_t endOffset_ = 0;
    uint64_t revision_ = 1;
};
