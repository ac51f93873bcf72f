// The plot's samples: up to kMaxSeries series, each a ring of its newest samples, named
// by label in the order they first came. Each line with a value is one sample: its
// number (counted since the start or clear) is the x of every series' value in it.
// Plain code; no GUI.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/plot_line.h"
#include "plot/sample_ring.h"

namespace plot {

constexpr size_t kMaxSeries = 16;

struct Series {
    std::string label;
    SampleRing samples;
};

class PlotData {
public:
    explicit PlotData(size_t keptSamples = kKeptSamples) : kept_(keptSamples) {}

    // One line's values as one sample arrived at time (system_clock ticks). Returns the
    // first new label that found no room, the first time any does since the clear.
    std::optional<std::string> addLine(std::string_view line, int64_t time);
    void clear();

    size_t seriesCount() const { return series_.size(); }
    const Series& series(size_t index) const { return *series_[index]; }
    // Samples numbered [0, sampleCount()) have come since the clear; the ring keeps the newest.
    uint64_t sampleCount() const { return samples_; }
    // Sample times are seconds after the first sample's arrival (system_clock ticks).
    int64_t originTicks() const { return originTicks_; }
    double newestTime() const { return newestTime_; }
    uint64_t revision() const { return revision_; }
    // How many times the samples were cleared: each series' samples are new since.
    uint64_t clears() const { return clears_; }

private:
    // The series for a field; nullopt when the field's series finds no room.
    // likely: the series to look at first.
    std::optional<size_t> seriesFor(const PlotField& field, size_t likely);

    size_t kept_;
    std::vector<std::unique_ptr<Series>> series_;
    std::vector<PlotField> fields_;  // scratch of the line being read
    uint64_t samples_ = 0;
    int64_t originTicks_ = 0;
    double newestTime_ = 0;
    bool overflowTold_ = false;
    std::optional<std::string> overflow_;
    uint64_t revision_ = 0;
    uint64_t clears_ = 0;
};

// A field's series name: its label, or its place ("1", "2", ...).
std::string seriesName(const PlotField& field);

}  // namespace plot
