// What the plot shows of its samples, and how the user moves it: x follows the newest
// samples (the last 1,000 at first) until the user drags, the wheel zooms about the
// pointer, Pause holds the range while samples keep coming, a double click follows
// again. y fits what is in view unless "Fixed y" gives it. Plain code; no GUI.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plot/decimate.h"
#include "plot/plot_data.h"

namespace plot {

constexpr double kDefaultSpan = 1000;  // samples in view at first

struct PlotView {
    XAxis axis = XAxis::SampleNumber;
    bool following = true;       // the right edge is the newest sample
    bool paused = false;         // "Pause": the range holds while samples arrive
    double span = kDefaultSpan;  // x units in view: samples, or seconds on the time axis
    double right = 0;            // the right edge while not following or paused
    bool fixedY = false;         // "Fixed y": y is [yMin, yMax] when that is a range
    double yMin = 0;
    double yMax = 100;
    std::array<bool, kMaxSeries> hidden{};  // by series index, from the legend
};

struct YRange {
    double from = 0;
    double to = 1;
};

XRange viewRange(const PlotView& view, const PlotData& data);
// factor > 1 widens the range; about x, which stays where it is (the newest, while following).
void zoomView(PlotView& view, const PlotData& data, double factor, double x);
// Moves the range by dx x units (positive: towards older samples); following stops.
void panView(PlotView& view, const PlotData& data, double dx);
void followView(PlotView& view);
void setPaused(PlotView& view, const PlotData& data, bool paused);
// Switches the x axis; the span becomes what the samples in view covered on the other.
void setAxis(PlotView& view, const PlotData& data, XAxis axis);

// y for the shown series in range, a little wider than their samples.
YRange yRangeFor(const PlotView& view, const PlotData& data, XRange range);

// Round values (1, 2 or 5 times a power of ten apart) in [from, to], at most maxTicks.
std::vector<double> roundTicks(double from, double to, int maxTicks);
// A tick's label with as many decimals as the step between ticks needs.
std::string tickLabel(double value, double step);

struct Readout {
    uint64_t sampleNumber = 0;
    double time = 0;                            // seconds after the first sample
    std::vector<std::optional<double>> values;  // by series; none where the sample has no value
};
// The sample nearest x and every series' value in it; nullopt when there are no samples.
std::optional<Readout> readoutAt(const PlotData& data, XAxis axis, double x);

}  // namespace plot
