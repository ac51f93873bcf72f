/*
 * Stores the stream in equal blocks: a position's block is found by division, less firstBlock_ for
 * blocks already freed, and its place in the block by remainder. append moves end_ on, dropTo
 * moves begin_ up and frees blocks behind it, and contiguous cuts a read at the block's edge,
 * which copy joins up again.
 */
#include "history/byte_ring.h"

#include <algorithm>
#include <cstring>

namespace history {

ByteRing::ByteRing(size_t blockBytes) : blockBytes_(std::max<size_t>(blockBytes, 1)) {}

void ByteRing::append(const char* bytes, size_t count) {
    while (count > 0) {
        const size_t within = static_cast<size_t>(end_ % blockBytes_);
        // At 8 bytes in blocks of 4, end_ / 4 is 2 and blocks 0 and 1 exist, so a third is added.
        if (within == 0 && end_ / blockBytes_ >= firstBlock_ + blocks_.size()) {
            if (blocks_.empty()) firstBlock_ = end_ / blockBytes_;
            blocks_.push_back(std::make_unique<char[]>(blockBytes_));
        }
        const size_t take = std::min(count, blockBytes_ - within);
        std::memcpy(blocks_.back().get() + within, bytes, take);
        bytes += take;
        count -= take;
        end_ += take;
    }
}

void ByteRing::dropTo(uint64_t to) {
    // A position before begin_ changes nothing, and one past end_ leaves no bytes kept.
    begin_ = std::clamp(to, begin_, end_);
    // A block goes once no kept byte lies in it; the block the end is in stays for the next bytes.
    while (!blocks_.empty() && (firstBlock_ + 1) * blockBytes_ <= begin_) {
        blocks_.pop_front();
        ++firstBlock_;
    }
}

void ByteRing::clear() {
    blocks_.clear();
    firstBlock_ = 0;
    begin_ = 0;
    end_ = 0;
}

std::string_view ByteRing::contiguous(uint64_t from, uint64_t to) const {
    to = std::min(to, end_);
    if (from < begin_ || from >= to) return std::string_view();
    const uint64_t block = from / blockBytes_;
    const size_t within = static_cast<size_t>(from % blockBytes_);
    // With blocks of 4, contiguous(2, 9) gives the 2 bytes at 2 and 3, and copy asks again from 4.
    const uint64_t count = std::min<uint64_t>(to - from, blockBytes_ - within);
    return std::string_view(blocks_[block - firstBlock_].get() + within, static_cast<size_t>(count));
}

void ByteRing::copy(uint64_t from, uint64_t to, std::string& into) const {
    from = std::max(from, begin_);
    while (from < to && from < end_) {
        const std::string_view piece = contiguous(from, to);
        into.append(piece.data(), piece.size());
        from += piece.size();
    }
}

char ByteRing::at(uint64_t position) const {
    return blocks_[position / blockBytes_ - firstBlock_][position % blockBytes_];
}

}  // namespace history
