#include "plot/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

constexpr uint64_t kRawColumnSamples = 4;
// Sample numbers are whole and each series' differ: a column narrower than this holds
// kRawColumnSamples of them at most, so that every column's samples are drawn as they are.
constexpr double kRawColumnWidth = kRawColumnSamples - 0.5;

void addSample(const SampleRing& ring, uint64_t index, XAxis axis, std::vector<PlotPoint>& out) {
    out.push_back(PlotPoint{sampleX(ring, index, axis), ring.value(index)});
}

// One column's samples [from, to), more than kRawColumnSamples of them.
void addColumn(const SampleRing& ring, uint64_t from, uint64_t to, double centre, XAxis axis,
               std::vector<PlotPoint>& out) {
    const Extent extent = ring.extent(from, to);
    addSample(ring, from, axis, out);
    centre = std::clamp(centre, out.back().x, sampleX(ring, to - 1, axis));
    // Rising to the last sample: the min comes first.
    const bool rising = ring.value(to - 1) >= ring.value(from);
    out.push_back(PlotPoint{centre, rising ? extent.min : extent.max});
    out.push_back(PlotPoint{centre, rising ? extent.max : extent.min});
    addSample(ring, to - 1, axis, out);
}

// lowerBound for an x at or past the sample from: a gallop forward from it, a few steps
// where from is close, as each column's end is from the one before.
uint64_t lowerBoundFrom(const SampleRing& ring, uint64_t from, double x, XAxis axis) {
    uint64_t low = from;  // the samples before low lie before x
    uint64_t high = ring.end();
    for (uint64_t step = 1; low < high; step *= 2) {
        const uint64_t probe = low + step - 1;
        if (probe >= ring.end()) break;
        if (sampleX(ring, probe, axis) >= x) {
            high = probe;
            break;
        }
        low = probe + 1;
    }
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (sampleX(ring, middle, axis) < x) low = middle + 1; else high = middle;
    }
    return low;
}

// The samples from `from` up to the first at or past x, and that one, as they are.
void addRun(const SampleRing& ring, uint64_t from, double x, std::vector<PlotPoint>& out) {
    const uint64_t to = std::min(ring.lowerBoundNumber(x), ring.end() - 1) + 1;
    for (uint64_t index = from; index < to; ++index) {
        out.push_back(PlotPoint{static_cast<double>(ring.sampleNumber(index)), ring.value(index)});
    }
}

}  // namespace

double sampleX(const SampleRing& ring, uint64_t index, XAxis axis) {
    return axis == XAxis::Time ? ring.time(index) : static_cast<double>(ring.sampleNumber(index));
}

uint64_t lowerBound(const SampleRing& ring, double x, XAxis axis) {
    return axis == XAxis::Time ? ring.lowerBoundTime(x) : ring.lowerBoundNumber(x);
}

uint64_t upperBound(const SampleRing& ring, double x, XAxis axis) {
    return lowerBound(ring, std::nextafter(x, std::numeric_limits<double>::infinity()), axis);
}

void decimate(const SampleRing& ring, XAxis axis, XRange range, int columns, std::vector<PlotPoint>& out) {
    out.clear();
    if (ring.empty() || columns <= 0 || !(range.span() > 0)) return;
    const double width = range.span() / columns;
    uint64_t from = lowerBound(ring, range.from, axis);
    if (from > ring.first()) addSample(ring, from - 1, axis, out);
    if (samplesAsTheyAre(axis, range, columns)) return addRun(ring, from, range.to, out);
    for (int column = 0; column < columns; ++column) {
        const double columnEnd = column + 1 == columns ? range.to : range.from + width * (column + 1);
        const uint64_t to = lowerBoundFrom(ring, from, columnEnd, axis);
        if (to - from > kRawColumnSamples) {
            addColumn(ring, from, to, range.from + width * (column + 0.5), axis, out);
        } else {
            for (uint64_t index = from; index < to; ++index) addSample(ring, index, axis, out);
        }
        from = to;
    }
    if (from < ring.end()) addSample(ring, from, axis, out);
}

bool samplesAsTheyAre(XAxis axis, XRange range, int columns) {
    return axis == XAxis::SampleNumber && range.span() / columns < kRawColumnWidth;
}

Extent extentIn(const SampleRing& ring, XAxis axis, XRange range) {
    // A sample right at the right edge (the newest, while following) counts.
    return ring.extent(lowerBound(ring, range.from, axis), upperBound(ring, range.to, axis));
}

}  // namespace plot
