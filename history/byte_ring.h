// The received bytes as one growing stream cut into fixed blocks: bytes are appended at
// the end and dropped from the front, and a position names a byte for the stream's life
// (since the store began or was cleared), so that nothing moves when the front goes.
// Blocks are allocated as the stream grows and freed as it leaves them: memory follows
// the bytes kept, and a 64 MiB store never copies itself to grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace history {

class ByteRing {
public:
    // blockBytes: the size of each block (tests use small ones to cross blocks often).
    explicit ByteRing(size_t blockBytes);

    void append(const char* bytes, size_t count);
    // Drops bytes from the front up to position `to` (at most end()).
    void dropTo(uint64_t to);
    // Empties the ring and starts positions at 0 again.
    void clear();

    uint64_t begin() const { return begin_; }  // the oldest byte kept
    uint64_t end() const { return end_; }      // one past the newest
    uint64_t size() const { return end_ - begin_; }

    // The bytes from `from` on that lie in one block, up to `to`: a view valid until the
    // next change. Empty when from is not kept.
    std::string_view contiguous(uint64_t from, uint64_t to) const;
    // Appends the bytes [from, to) that are kept to into.
    void copy(uint64_t from, uint64_t to, std::string& into) const;
    // The byte at a kept position.
    char at(uint64_t position) const;

    // Bytes allocated for blocks.
    size_t allocatedBytes() const { return blocks_.size() * blockBytes_; }

private:
    size_t blockBytes_;
    std::deque<std::unique_ptr<char[]>> blocks_;  // blocks_[0] holds position firstBlock_ * blockBytes_
    uint64_t firstBlock_ = 0;
    uint64_t begin_ = 0;
    uint64_t end_ = 0;
};

}  // namespace history
