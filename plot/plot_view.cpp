/*
 * Works out the x range in view from the view's state and the newest sample, and from that range
 * the y range, the ticks and the readout. While the view follows and is not paused, its right edge
 * is computed afresh on each call and the stored one is not used. The functions that stop this
 * therefore store the current edge first, through hold, and only then change the flags.
 */
#include "plot/plot_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plot {

namespace {

constexpr double kMinSampleSpan = 10;
constexpr double kMinTimeSpan = 0.01;
constexpr double kMaxTimeSpan = 7 * 24 * 3600;
constexpr double kMarginShare = 0.05;

double minSpan(XAxis axis) { return axis == XAxis::Time ? kMinTimeSpan : kMinSampleSpan; }
double maxSpan(XAxis axis) { return axis == XAxis::Time ? kMaxTimeSpan : static_cast<double>(kKeptSamples); }

double newestX(const PlotData& data, XAxis axis) {
    if (axis == XAxis::Time) return data.newestTime();
    return data.sampleCount() == 0 ? 0 : static_cast<double>(data.sampleCount() - 1);
}

bool live(const PlotView& view) { return view.following && !view.paused; }

// Holds the range where it is now: the edge no longer follows.
void hold(PlotView& view, const PlotData& data) {
    // Must run before following or paused changes: after that, viewRange would give back the old
    // stored edge.
    if (live(view)) view.right = viewRange(view, data).to;
}

// The series with the most samples kept: the best map between sample numbers and times.
const SampleRing* longestSeries(const PlotData& data) {
    const SampleRing* longest = nullptr;
    for (size_t index = 0; index < data.seriesCount(); ++index) {
        const SampleRing& ring = data.series(index).samples;
        if (longest == nullptr || ring.size() > longest->size()) longest = &ring;
    }
    return longest;
}

}  // namespace

XRange viewRange(const PlotView& view, const PlotData& data) {
    if (!live(view)) return XRange{view.right - view.span, view.right};
    // Until the samples fill the span they grow from the left edge.
    const double to = std::max(newestX(data, view.axis), view.span);
    // With a span of 1000, a newest x of 299 gives [0, 1000] and one of 4999 gives [3999, 4999].
    return XRange{to - view.span, to};
}

void zoomView(PlotView& view, const PlotData& data, double factor, double x) {
    const XRange range = viewRange(view, data);
    const double span = std::clamp(view.span * factor, minSpan(view.axis), maxSpan(view.axis));
    if (!live(view)) {
        // Keeps x at the same share of the width: halving [100, 200] about 175 gives [137.5,
        // 187.5], with x still three quarters along. The clamped span is used, so x also holds at
        // the zoom limits.
        const double from = x - (x - range.from) * span / range.span();
        view.right = from + span;
    }
    view.span = span;
}

void panView(PlotView& view, const PlotData& data, double dx) {
    hold(view, data);
    view.following = false;
    view.right -= dx;
}

void followView(PlotView& view) {
    view.following = true;
    view.paused = false;
}

void setPaused(PlotView& view, const PlotData& data, bool paused) {
    hold(view, data);
    // Ending a pause goes back to the newest samples only if the view was still following; after a
    // pan it stays where it is.
    view.paused = paused;
}

void setAxis(PlotView& view, const PlotData& data, XAxis axis) {
    if (axis == view.axis) return;
    // Taken before the axis changes, since the range is in the old axis's units.
    const XRange range = viewRange(view, data);
    const SampleRing* ring = longestSeries(data);
    // Stands when there are no samples, or when those in view cover no width on the new axis, as a
    // single one does.
    double span = axis == XAxis::Time ? 10.0 : kDefaultSpan;
    if (ring != nullptr && !ring->empty()) {
        // A range past the newest sample falls back to that sample, and the last index below is
        // never less than this one, so both name kept samples.
        const uint64_t from = std::min(lowerBound(*ring, range.from, view.axis), ring->end() - 1);
        const uint64_t to = std::max(upperBound(*ring, range.to, view.axis), from + 1) - 1;
        const double other = sampleX(*ring, to, axis) - sampleX(*ring, from, axis);
        if (other > 0) span = other;
    }
    view.axis = axis;
    view.span = std::clamp(span, minSpan(axis), maxSpan(axis));
    // This also ends a pause or a pan: the old right edge means nothing in the new units.
    followView(view);
}

YRange yRangeFor(const PlotView& view, const PlotData& data, XRange range) {
    if (view.fixedY && view.yMin < view.yMax) return YRange{view.yMin, view.yMax};
    Extent extent;
    for (size_t index = 0; index < data.seriesCount(); ++index) {
        if (!view.hidden[index]) extent.add(extentIn(data.series(index).samples, view.axis, range));
    }
    if (extent.empty) return YRange{-1, 1};
    if (extent.min == extent.max) {
        // A flat line gets room on both sides: all 50 gives [45, 55], all 0 gives [-1, 1].
        const double half = std::max(1.0, std::fabs(extent.min) * 0.1);
        return YRange{extent.min - half, extent.max + half};
    }
    const double margin = (extent.max - extent.min) * kMarginShare;
    return YRange{extent.min - margin, extent.max + margin};
}

std::vector<double> roundTicks(double from, double to, int maxTicks) {
    std::vector<double> ticks;
    if (!(to > from) || maxTicks < 2 || !std::isfinite(to - from)) return ticks;
    // maxTicks ticks have one gap fewer between them. For 0 to 7 with 5 ticks the rough step is
    // 1.75, which goes up to 2 and gives 0, 2, 4, 6.
    const double rough = (to - from) / (maxTicks - 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Used when even 5 times the power is too small: a rough step of 7 becomes 10.
    double step = 10 * power;
    for (const double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * power >= rough) {
            step = multiple * power;
            break;
        }
    }
    // The small allowance past the end keeps a tick that falls on it, though the sum may have
    // drifted just over.
    for (double tick = std::ceil(from / step) * step; tick <= to + step * 1e-9; tick += step) {
        // Round off the sum's drift, so that 0 is 0 and not 1e-17.
        ticks.push_back(std::round(tick / step) * step);
    }
    return ticks;
}

std::string tickLabel(double value, double step) {
    // A step of 0.5 needs one decimal, 0.01 two, 200 none. The 1e-9 keeps a logarithm that comes
    // out just under a whole number from adding a decimal.
    const int decimals = step > 0 ? std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))) : 0;
    char text[64];
    // A negative zero equals 0 and is replaced, so that no label reads "-0".
    std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 12), value == 0 ? 0.0 : value);
    return text;
}

std::optional<Readout> readoutAt(const PlotData& data, XAxis axis, double x) {
    std::optional<uint64_t> nearest;
    double nearestDistance = 0;
    double nearestTime = 0;
    for (size_t index = 0; index < data.seriesCount(); ++index) {
        const SampleRing& ring = data.series(index).samples;
        const uint64_t after = lowerBound(ring, x, axis);
        // The nearest sample is one of the two around x. At index 0 the subtraction wraps to a
        // huge number, which the check against end() turns away.
        for (const uint64_t candidate : {after, after - 1}) {
            if (candidate < ring.first() || candidate >= ring.end()) continue;
            const double distance = std::fabs(sampleX(ring, candidate, axis) - x);
            if (!nearest || distance < nearestDistance) {
                nearest = ring.sampleNumber(candidate);
                nearestDistance = distance;
                nearestTime = ring.time(candidate);
            }
        }
    }
    if (!nearest) return std::nullopt;
    Readout readout{*nearest, nearestTime, {}};
    for (size_t index = 0; index < data.seriesCount(); ++index) {
        const SampleRing& ring = data.series(index).samples;
        const uint64_t at = ring.lowerBoundNumber(static_cast<double>(*nearest));
        // The search may land on a later sample when this series has no value in the nearest one.
        const bool has = at < ring.end() && ring.sampleNumber(at) == *nearest;
        readout.values.push_back(has ? std::optional<double>(ring.value(at)) : std::nullopt);
    }
    return readout;
}

}  // namespace plot
