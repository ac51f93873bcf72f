/*
 * Keeps the newest samples in parallel arrays used as a ring, with a min and max for each block of
 * samples. Indices only grow and are masked to a slot, so old samples are overwritten in place.
 * The searches are binary and need numbers and times pushed in growing order.
 */
#include "plot/sample_ring.h"

#include <algorithm>

namespace plot {

void Extent::add(double value) {
    if (empty) {
        min = max = value;
        empty = false;
        return;
    }
    min = std::min(min, value);
    max = std::max(max, value);
}

void Extent::add(const Extent& other) {
    // An empty extent still holds zeros, which would otherwise widen the result.
    if (other.empty) return;
    add(other.min);
    add(other.max);
}

namespace {

size_t powerOfTwoAtLeast(size_t value) {
    size_t power = 1;
    while (power < value) power *= 2;
    return power;
}

}  // namespace

// For 100,000 kept: 1562 whole blocks plus 2 make 100,096 samples, rounded up to 131,072, or 2048
// blocks. The spare room keeps a newly started block off the slots of kept samples.
SampleRing::SampleRing(size_t kept)
    : kept_(kept), storage_(powerOfTwoAtLeast((kept / kBlockSamples + 2) * kBlockSamples)),
      blocks_(storage_ / kBlockSamples) {}

void SampleRing::push(uint64_t sampleNumber, double time, double value) {
    // Storage grows as samples come, so that a series of a few samples costs a few.
    const size_t at = slot(end_);
    if (at >= values_.size()) {
        const size_t grown = std::min(storage_, at + kBlockSamples);
        values_.resize(grown);
        numbers_.resize(grown);
        times_.resize(grown);
    }
    values_[at] = value;
    numbers_[at] = sampleNumber;
    times_[at] = time;
    Extent& block = blocks_[blockSlot(end_ / kBlockSamples)];
    // The slot may still hold the extent of an older block, so a block's first sample resets it.
    if (end_ % kBlockSamples == 0) block = Extent();
    block.add(value);
    ++end_;
    count_ = std::min(count_ + 1, kept_);
}

uint64_t SampleRing::lowerBoundNumber(double key) const {
    uint64_t low = first(), high = end_;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (static_cast<double>(sampleNumber(middle)) < key) low = middle + 1; else high = middle;
    }
    return low;
}

uint64_t SampleRing::lowerBoundTime(double key) const {
    uint64_t low = first(), high = end_;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (time(middle) < key) low = middle + 1; else high = middle;
    }
    return low;
}

Extent SampleRing::extent(uint64_t from, uint64_t to) const {
    Extent result;
    from = std::max(from, first());
    to = std::min(to, end_);
    // Raw samples up to the first whole block, whole blocks, raw samples after the last.
    while (from < to && from % kBlockSamples != 0) result.add(value(from++));
    // From 100 to 300 this takes blocks 2 and 3 (128 to 255); 100 to 127 and 256 to 299 are read
    // singly. Partly covered blocks are not used, as their extent may include samples outside the
    // run.
    while (to - from >= kBlockSamples) {
        result.add(blocks_[blockSlot(from / kBlockSamples)]);
        from += kBlockSamples;
    }
    while (from < to) result.add(value(from++));
    return result;
}

}  // namespace plot
