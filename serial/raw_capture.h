// The raw capture: the newest 1 MiB of received bytes exactly as they came (NUL
// included), with the arrival time of each chunk the reader took. Offsets count bytes
// since the connect or the last clear. Plain: the link keeps it under its lock, and the
// window draws from a CaptureSpan copied out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "serial/arrival_time.h"

namespace serial {

constexpr size_t kRawCaptureBytes = 1024 * 1024;

// Bytes from offset on arrived at arrival, up to the next chunk's offset.
struct CaptureChunk {
    uint64_t offset = 0;
    ArrivalTime arrival;
};

// A copy of the newest bytes of a capture.
struct CaptureSpan {
    uint64_t firstOffset = 0;          // the offset of bytes[0]
    std::string bytes;
    std::vector<CaptureChunk> chunks;  // ordered; the first one covers bytes[0]

    uint64_t endOffset() const { return firstOffset + bytes.size(); }
    // The arrival of the byte at offset, which lies in the span.
    ArrivalTime arrivalOf(uint64_t offset) const;
};

class RawCapture {
public:
    RawCapture();

    // Keeps the newest kRawCaptureBytes of all bytes appended. A chunk that arrives in
    // the same millisecond as the one before it shares that chunk's time, so that
    // a trickle of single bytes does not make a record a byte.
    void append(const char* bytes, size_t count, ArrivalTime arrival);
    // Offsets start again at 0.
    void clear();

    // Bytes appended since the last clear.
    uint64_t total() const { return total_; }
    // Bytes kept: the newest total() bytes, at most kRawCaptureBytes.
    size_t size() const { return size_; }
    // The newest count bytes, or all kept when there are fewer.
    CaptureSpan newest(size_t count) const;

private:
    uint64_t oldestOffset() const { return total_ - size_; }

    std::vector<char> ring_;  // size_ bytes end at end_ (exclusive), wrapping around
    size_t end_ = 0;
    size_t size_ = 0;
    uint64_t total_ = 0;
    std::deque<CaptureChunk> chunks_;  // the first covers the oldest byte kept
};

}  // namespace serial
