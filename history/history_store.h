// The history store: every byte received since the store began or was last cleared,
// exactly as received (NUL, CR and invalid UTF-8 included), cut into lines after each
// LF, with marker lines (connect, disconnect, unplug, reconnect) and sent lines among
// them. Plain data on the window's side; no GUI, no link.
//
// API in short:
//   appendReceived(bytes, time)   device bytes; the last line stays open until its LF
//   appendMarker(kind, text, time) a line of the program's own ("── connected to ... ──",
//                                 texts from markers.h); a connect marker moves connectOffset()
//   appendSent(text, time)        the echo of a sent line
//   clear()                       empties the store; byte offsets start again at 0
//   firstLine() .. endLine()      the lines kept, by absolute number: a number names the
//                                 same line for the store's life, also across clear(),
//                                 and firstLine() grows as the ring drops the oldest
//   line(n)                       kind, arrival time, length, the received offset
//   lineView(n, scratch)          its bytes: a view into the store, or of scratch where the
//                                 line crosses blocks; lineText(n) copies
//   firstOffset() .. endOffset()  the received bytes kept, by offset since begin or clear:
//                                 the hex view's positions; readReceived() copies a range
//   lineAtOffset(offset)          the received line holding a byte (its time)
//   revision()                    grows with every change; clears() with every clear
//
// The ring: past capacity() bytes (received bytes and marker and sent texts together),
// the oldest whole lines go. A single open line longer than the capacity loses its
// oldest bytes instead, keeping its number and time. Memory: the bytes kept, 16 bytes a
// line, the texts of marker and sent lines, and at most two blocks of slack.
//
// A marker or sent line ends the received line that is open: received bytes after it
// start a new line. Such a line has no LF at its end and is not open.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "history/byte_ring.h"
#include "history/markers.h"

namespace history {

using Time = std::chrono::system_clock::time_point;
using LineNumber = uint64_t;
using ByteOffset = uint64_t;

constexpr uint64_t kDefaultCapacity = 64ull << 20;
constexpr size_t kDefaultBlockBytes = 1u << 20;

enum class LineKind : uint8_t {
    Received,  // device bytes, its LF included
    Marker,    // the program's own line about the link; not device bytes
    Sent,      // the echo of a sent line; not device bytes
};

struct LineInfo {
    LineKind kind = LineKind::Received;
    Time arrived;       // the first byte's arrival, as the reader stamped it
    ByteOffset offset;  // received lines: the offset of the first byte; others: where they sit
    size_t length = 0;  // received lines: bytes, LF included; others: the text's bytes
    bool open = false;  // the newest received line, still waiting for its LF
};

class HistoryStore {
public:
    explicit HistoryStore(uint64_t capacityBytes = kDefaultCapacity, size_t blockBytes = kDefaultBlockBytes);

    void appendReceived(std::string_view bytes, Time arrived);
    void appendMarker(MarkerKind kind, std::string_view text, Time at);
    void appendSent(std::string_view text, Time at);
    // Empties the store; line numbers go on, byte offsets start at 0 again.
    void clear();

    // Lines [firstLine(), endLine()) are kept; equal when the store is empty.
    LineNumber firstLine() const { return firstLine_; }
    LineNumber endLine() const { return firstLine_ + lines_.size(); }
    size_t lineCount() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    bool hasLine(LineNumber number) const { return number >= firstLine() && number < endLine(); }

    // Of a kept line.
    LineInfo line(LineNumber number) const;
    // The line's bytes, valid until the next change of the store or of scratch: a view into
    // the store, or the bytes copied into scratch when the line crosses a block boundary.
    std::string_view lineView(LineNumber number, std::string& scratch) const;
    std::string lineText(LineNumber number) const;
    // Appends the line's bytes to into.
    void copyLine(LineNumber number, std::string& into) const;

    // Received bytes [firstOffset(), endOffset()) are kept.
    ByteOffset firstOffset() const { return ring_.begin(); }
    ByteOffset endOffset() const { return ring_.end(); }
    // The received offset at the newest connect marker (0 when there is none since the
    // clear): where the history panel's hex view starts.
    ByteOffset connectOffset() const { return connectOffset_; }
    // Appends the kept received bytes of [from, to) to into.
    void readReceived(ByteOffset from, ByteOffset to, std::string& into) const;
    // The bytes from `from` on in one block, up to `to` (for the hex view's rows).
    std::string_view receivedSpan(ByteOffset from, ByteOffset to) const { return ring_.contiguous(from, to); }
    // Whether the oldest received byte kept is the first after a line feed (or since the
    // clear): false once the ring has dropped a line that a marker cut short, or the front
    // of a line alone over the capacity.
    bool frontFollowsLineFeed() const { return frontFollowsLineFeed_; }
    // The received line that holds the kept byte at offset.
    LineNumber lineAtOffset(ByteOffset offset) const;
    // A kept line's line(number).kind and .offset alone: cheap enough to walk every line with.
    LineKind kindOf(LineNumber number) const {
        return LineKind(lines_[static_cast<size_t>(number - firstLine_)].offsetAndKind >> kKindShift);
    }
    // The first marker or sent line at or after number; endLine() when there is none.
    LineNumber nextSideLine(LineNumber number) const;
    ByteOffset lineStart(LineNumber number) const {
        return lines_[static_cast<size_t>(number - firstLine_)].offsetAndKind & kOffsetMask;
    }

    uint64_t capacity() const { return capacity_; }
    uint64_t bytesKept() const { return ring_.size() + sideBytes_; }
    // What the store holds in memory: blocks, line records and side texts.
    size_t memoryBytes() const;

    uint64_t revision() const { return revision_; }
    uint64_t clears() const { return clears_; }

private:
    struct Entry;
    struct SideLine;
    void startLine(LineKind kind, ByteOffset at, Time time);
    void appendSide(LineKind kind, std::string_view text, Time at);
    void dropToFit();
    void dropFront();
    const SideLine& side(LineNumber number) const;
    ByteOffset entryEnd(size_t index) const;

    static constexpr int kKindShift = 62;
    static constexpr uint64_t kOffsetMask = (uint64_t(1) << kKindShift) - 1;

    uint64_t capacity_;
    ByteRing ring_;
    // One record a line: 16 bytes.
    struct Entry {
        uint64_t offsetAndKind;  // the received offset, the kind in the top two bits
        int64_t arrived;         // system_clock ticks
    };
    std::deque<Entry> lines_;
    struct SideLine {
        LineNumber number;
        std::string text;
    };
    std::deque<SideLine> sides_;  // marker and sent lines' texts, in order
    uint64_t sideBytes_ = 0;
    LineNumber firstLine_ = 0;
    bool lastOpen_ = false;  // the last line is a received line without its LF
    bool frontFollowsLineFeed_ = true;
    ByteOffset connectOffset_ = 0;
    uint64_t revision_ = 0;
    uint64_t clears_ = 0;
};

}  // namespace history
