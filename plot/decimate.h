// A series reduced to what a plot of some pixel columns can show: for each column, the
// first and last sample under it and its min and max, so that no peak is lost and the
// cost follows the columns, not the samples in view. Plain code; no GUI.
#pragma once

#include <vector>

#include "plot/sample_ring.h"

namespace plot {

enum class XAxis { SampleNumber, Time };

struct PlotPoint {
    double x = 0;
    double y = 0;
};

struct XRange {
    double from = 0;
    double to = 0;
    double span() const { return to - from; }
};

double sampleX(const SampleRing& ring, uint64_t index, XAxis axis);
// The first kept index whose x is at least (lower) or past (upper) x; end() when none.
uint64_t lowerBound(const SampleRing& ring, double x, XAxis axis);
uint64_t upperBound(const SampleRing& ring, double x, XAxis axis);

// The polyline of the series' samples in range over columns columns, with the sample
// just outside each end so that the line runs on to the edges. A column of more than
// four samples gives its first, min, max and last, the middle two at its centre (or
// as near it as lies between the first and the last).
void decimate(const SampleRing& ring, XAxis axis, XRange range, int columns, std::vector<PlotPoint>& out);

// Whether decimate gives the samples in range as they are, each column too narrow for more
// than a few: those from the one before range to the first at or past its end.
bool samplesAsTheyAre(XAxis axis, XRange range, int columns);

// Min and max of the series' samples in range, its right edge included.
Extent extentIn(const SampleRing& ring, XAxis axis, XRange range);

}  // namespace plot
