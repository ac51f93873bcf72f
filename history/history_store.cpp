/*
 * Cuts incoming bytes into lines kept as small records over a byte ring, with marker and sent
 * texts held apart. Appends add a record through startLine where a line begins, store the bytes or
 * text, then run dropToFit, which takes old lines off the front. A record holds only its line's
 * start; the end is the next record's start or the ring's end. The records, side texts, byte count
 * and first line number have to change together, or a number would lead to the wrong text.
 */
#include "history/history_store.h"

#include <algorithm>

namespace history {

namespace {

int64_t ticksOf(Time time) { return static_cast<int64_t>(time.time_since_epoch().count()); }
Time timeOf(int64_t ticks) { return Time(Time::duration(ticks)); }

}  // namespace

// A capacity of 0 becomes 1, and a block is never larger than the capacity. capacity_ is declared
// before ring_, so it is already set when the block size is taken from it.
HistoryStore::HistoryStore(uint64_t capacityBytes, size_t blockBytes)
    : capacity_(std::max<uint64_t>(capacityBytes, 1)), ring_(std::min<uint64_t>(blockBytes, capacity_)) {}

void HistoryStore::startLine(LineKind kind, ByteOffset at, Time time) {
    lines_.push_back({(at & kOffsetMask) | (uint64_t(kind) << kKindShift), ticksOf(time)});
}

void HistoryStore::appendReceived(std::string_view bytes, Time arrived) {
    while (!bytes.empty()) {
        if (!lastOpen_) {
            // Only a piece that begins a line sets the time: "ab\ncd" leaves "cd" open, and a
            // later "e\n" joins it under the arrival time of "cd".
            startLine(LineKind::Received, ring_.end(), arrived);
            lastOpen_ = true;
        }
        const size_t feed = bytes.find('\n');
        const size_t take = feed == std::string_view::npos ? bytes.size() : feed + 1;
        ring_.append(bytes.data(), take);
        if (feed != std::string_view::npos) lastOpen_ = false;
        bytes.remove_prefix(take);
        dropToFit();
    }
    ++revision_;
}

void HistoryStore::appendSide(LineKind kind, std::string_view text, Time at) {
    lastOpen_ = false;
    startLine(kind, ring_.end(), at);
    // startLine has already added the record, so the new line's number is endLine() - 1.
    sides_.push_back({endLine() - 1, std::string(text)});
    sideBytes_ += text.size();
    dropToFit();
    ++revision_;
}

void HistoryStore::appendMarker(MarkerKind kind, std::string_view text, Time at) {
    if (kind == MarkerKind::Connected) connectOffset_ = ring_.end();
    appendSide(LineKind::Marker, text, at);
}

void HistoryStore::appendSent(std::string_view text, Time at) { appendSide(LineKind::Sent, text, at); }

void HistoryStore::clear() {
    firstLine_ = endLine();
    lines_.clear();
    sides_.clear();
    sideBytes_ = 0;
    ring_.clear();
    lastOpen_ = false;
    frontFollowsLineFeed_ = true;
    connectOffset_ = 0;
    ++clears_;
    ++revision_;
}

void HistoryStore::dropToFit() {
    while (bytesKept() > capacity_ && lines_.size() > 1) dropFront();
    if (bytesKept() <= capacity_ || lines_.empty()) return;
    // One line alone is over the capacity.
    if (LineKind(lines_.front().offsetAndKind >> kKindShift) != LineKind::Received) {
        dropFront();
        return;
    }
    // The only line left is a received one, so no side text counts and the ring alone is over the
    // capacity; the subtraction cannot wrap. With capacity 10 and bytes 0 to 14, the line now
    // starts at 4.
    const ByteOffset from = ring_.end() - capacity_;
    frontFollowsLineFeed_ = false;
    ring_.dropTo(from);
    lines_.front().offsetAndKind = (from & kOffsetMask) | (uint64_t(LineKind::Received) << kKindShift);
}

void HistoryStore::dropFront() {
    if (LineKind(lines_.front().offsetAndKind >> kKindShift) != LineKind::Received) {
        sideBytes_ -= sides_.front().text.size();
        sides_.pop_front();
    } else if (entryEnd(0) > ring_.begin()) {
        // Read while the line's last byte is still in the ring; dropTo below discards it.
        frontFollowsLineFeed_ = ring_.at(entryEnd(0) - 1) == '\n';
    }
    lines_.pop_front();
    ++firstLine_;
    if (lines_.empty()) lastOpen_ = false;
    // A side line shares its offset with what follows it, so dropping one frees no ring bytes.
    ring_.dropTo(lines_.empty() ? ring_.end() : (lines_.front().offsetAndKind & kOffsetMask));
}

ByteOffset HistoryStore::entryEnd(size_t index) const {
    // Side lines take no ring bytes, so the next record ends this line whatever its kind.
    return index + 1 < lines_.size() ? (lines_[index + 1].offsetAndKind & kOffsetMask) : ring_.end();
}

// number has to be a kept marker or sent line: the search result is dereferenced unchecked. sides_
// is sorted because numbers only grow.
const HistoryStore::SideLine& HistoryStore::side(LineNumber number) const {
    return *std::lower_bound(sides_.begin(), sides_.end(), number,
                             [](const SideLine& side, LineNumber n) { return side.number < n; });
}

LineNumber HistoryStore::nextSideLine(LineNumber number) const {
    const auto found = std::lower_bound(sides_.begin(), sides_.end(), number,
                                        [](const SideLine& side, LineNumber n) { return side.number < n; });
    return found == sides_.end() ? endLine() : found->number;
}

LineInfo HistoryStore::line(LineNumber number) const {
    const size_t index = static_cast<size_t>(number - firstLine_);
    const Entry& entry = lines_[index];
    LineInfo info;
    info.kind = LineKind(entry.offsetAndKind >> kKindShift);
    info.arrived = timeOf(entry.arrived);
    info.offset = entry.offsetAndKind & kOffsetMask;
    if (info.kind == LineKind::Received) {
        info.length = static_cast<size_t>(entryEnd(index) - info.offset);
        info.open = lastOpen_ && index + 1 == lines_.size();
    } else {
        info.length = side(number).text.size();
    }
    return info;
}

std::string_view HistoryStore::lineView(LineNumber number, std::string& scratch) const {
    const LineInfo info = line(number);
    if (info.kind != LineKind::Received) return side(number).text;
    const ByteOffset end = info.offset + info.length;
    const std::string_view first = ring_.contiguous(info.offset, end);
    // A shorter span means that the line runs on into another block and has to be joined in
    // scratch.
    if (first.size() == info.length) return first;
    scratch.clear();
    ring_.copy(info.offset, end, scratch);
    return scratch;
}

void HistoryStore::copyLine(LineNumber number, std::string& into) const {
    const LineInfo info = line(number);
    if (info.kind != LineKind::Received) {
        into += side(number).text;
        return;
    }
    ring_.copy(info.offset, info.offset + info.length, into);
}

std::string HistoryStore::lineText(LineNumber number) const {
    std::string text;
    copyLine(number, text);
    return text;
}

void HistoryStore::readReceived(ByteOffset from, ByteOffset to, std::string& into) const {
    ring_.copy(from, to, into);
}

LineNumber HistoryStore::lineAtOffset(ByteOffset offset) const {
    auto after = std::upper_bound(lines_.begin(), lines_.end(), offset, [](ByteOffset at, const Entry& entry) {
        return at < (entry.offsetAndKind & kOffsetMask);
    });
    // Side lines can sit at the offset asked for. With a received line at 0 to 5 and a marker at 5
    // as the last line, offset 5 steps back over the marker to the received line.
    while (after != lines_.begin()) {
        --after;
        if (LineKind(after->offsetAndKind >> kKindShift) == LineKind::Received) break;
    }
    return firstLine_ + static_cast<LineNumber>(after - lines_.begin());
}

size_t HistoryStore::memoryBytes() const {
    size_t bytes = ring_.allocatedBytes() + lines_.size() * sizeof(Entry);
    for (const SideLine& line : sides_) bytes += sizeof(SideLine) + line.text.capacity();
    return bytes;
}

}  // namespace history
