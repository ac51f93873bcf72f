/*
 * Keeps a byte ring and a queue of arrival records, tied together by offsets that count the bytes
 * appended. Appending writes at the ring's end and drops records that no longer cover a kept byte.
 * A span copies out the newest bytes with the records that cover them, so arrival lookups work on
 * the copy alone.
 */
#include "serial/raw_capture.h"

#include <algorithm>
#include <cstring>

namespace serial {

namespace {

bool sameMillisecond(ArrivalTime a, ArrivalTime b) {
    using std::chrono::floor;
    using std::chrono::milliseconds;
    return floor<milliseconds>(a) == floor<milliseconds>(b);
}

// The last chunk that starts at or before offset.
template <typename Chunks>
auto chunkCovering(const Chunks& chunks, uint64_t offset) {
    auto after = std::upper_bound(chunks.begin(), chunks.end(), offset,
                                  [](uint64_t value, const CaptureChunk& chunk) { return value < chunk.offset; });
    return after == chunks.begin() ? after : after - 1;
}

}  // namespace

ArrivalTime CaptureSpan::arrivalOf(uint64_t offset) const {
    auto chunk = chunkCovering(chunks, offset);
    return chunk == chunks.end() ? ArrivalTime{} : chunk->arrival;
}

RawCapture::RawCapture() : ring_(kRawCaptureBytes) {}

void RawCapture::append(const char* bytes, size_t count, ArrivalTime arrival) {
    if (count == 0) return;
    // The record takes total_ before the count is added, which is the offset of this chunk's first
    // byte.
    if (chunks_.empty() || !sameMillisecond(chunks_.back().arrival, arrival)) chunks_.push_back({total_, arrival});
    total_ += count;
    // Of a chunk larger than the ring only its newest bytes can stay.
    if (count > ring_.size()) {
        bytes += count - ring_.size();
        count = ring_.size();
    }
    // With 10 bytes left before the ring's end, 25 bytes go as 10 there and 15 at the front.
    const size_t first = std::min(count, ring_.size() - end_);
    std::memcpy(ring_.data() + end_, bytes, first);
    std::memcpy(ring_.data(), bytes + first, count - first);
    end_ = (end_ + count) % ring_.size();
    size_ = std::min(size_ + count, ring_.size());
    while (chunks_.size() > 1 && chunks_[1].offset <= oldestOffset()) chunks_.pop_front();
}

void RawCapture::clear() {
    end_ = 0;
    size_ = 0;
    total_ = 0;
    chunks_.clear();
}

CaptureSpan RawCapture::newest(size_t count) const {
    CaptureSpan span;
    count = std::min(count, size_);
    span.firstOffset = total_ - count;
    span.bytes.resize(count);
    // Adding the ring size first keeps the unsigned difference from going below zero: end_ 5 and
    // count 8 start 3 before the ring's end.
    const size_t start = (end_ + ring_.size() - count) % ring_.size();
    const size_t first = std::min(count, ring_.size() - start);
    std::memcpy(span.bytes.data(), ring_.data() + start, first);
    std::memcpy(span.bytes.data() + first, ring_.data(), count - first);
    span.chunks.assign(chunkCovering(chunks_, span.firstOffset), chunks_.end());
    return span;
}

}  // namespace serial
