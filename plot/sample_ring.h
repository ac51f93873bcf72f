// One series' samples: the newest kKeptSamples, each with the plot's sample number and
// its arrival time (seconds since the plot's first sample), numbers and times growing. Beside them the min and max of every
// block of kBlockSamples, so that the min and max of any run of samples cost at most two
// blocks' samples at its ends plus one step a block between. Plain code; no GUI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plot {

constexpr size_t kKeptSamples = 100000;
constexpr size_t kBlockSamples = 64;

struct Extent {
    double min = 0;
    double max = 0;
    bool empty = true;
    void add(double value);
    void add(const Extent& other);
};

class SampleRing {
public:
    explicit SampleRing(size_t kept = kKeptSamples);

    // Samples are indexed [first(), end()) for the ring's life: an index names the same sample.
    uint64_t first() const { return end_ - count_; }
    uint64_t end() const { return end_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    void push(uint64_t sampleNumber, double time, double value);

    double value(uint64_t index) const { return values_[slot(index)]; }
    uint64_t sampleNumber(uint64_t index) const { return numbers_[slot(index)]; }
    double time(uint64_t index) const { return times_[slot(index)]; }

    // The first kept index whose sample number (or time) is at least the key; end() when none.
    uint64_t lowerBoundNumber(double key) const;
    uint64_t lowerBoundTime(double key) const;
    // Of the samples [from, to), kept indices.
    Extent extent(uint64_t from, uint64_t to) const;

private:
    // Storage is a power of two: a slot is a mask, not a division, in every look-up.
    size_t slot(uint64_t index) const { return static_cast<size_t>(index & (storage_ - 1)); }
    size_t blockSlot(uint64_t block) const { return static_cast<size_t>(block & (blocks_.size() - 1)); }

    size_t kept_;
    size_t storage_;  // a power of two of blocks, at least one more than kept_ holds
    std::vector<double> values_;
    std::vector<uint64_t> numbers_;
    std::vector<double> times_;
    std::vector<Extent> blocks_;
    uint64_t end_ = 0;
    size_t count_ = 0;
};

}  // namespace plot
