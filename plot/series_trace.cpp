#include "plot/series_trace.h"

#include <algorithm>

namespace plot {

namespace {

// Local x stays small enough for a float to hold it to a hundredth of a pixel.
constexpr float kMostLocalX = 16384;

}  // namespace

bool SeriesTrace::Scale::operator==(const Scale& other) const {
    return clears == other.clears && span == other.span && yFrom == other.yFrom && yTo == other.yTo &&
           from.x == other.from.x && from.y == other.from.y && to.x == other.to.x && to.y == other.to.y &&
           tolerance == other.tolerance;
}

// The samples still to thin still kept, the view's left edge no further left than the line
// starts and its right edge no further left than it ends.
bool SeriesTrace::keeps(const SampleRing& ring, const Scale& scale, uint64_t first, uint64_t end) const {
    return kept_ && scale == scale_ && next_ >= ring.first() && next_ <= ring.end() && first >= first_ && end >= next_;
}

float SeriesTrace::localX(const SampleRing& ring, uint64_t index, const ScreenMapping& map) const {
    return static_cast<float>((static_cast<double>(ring.sampleNumber(index)) - origin_) / map.x.span() *
                              (map.to.x - map.from.x));
}

void SeriesTrace::trace(const SampleRing& ring, uint64_t clears, XAxis axis, const ScreenMapping& map, float tolerance,
                        std::vector<ScreenPoint>& out) {
    out.clear();
    if (ring.empty() || !samplesAsTheyAre(axis, map.x, map.columns())) {
        kept_ = false;
        decimate(ring, axis, map.x, map.columns(), points_);
        for (const PlotPoint& point : points_) out.push_back({map.screenX(point.x), map.screenY(point.y)});
        // A software renderer pays for every segment, however short.
        thinPolyline(out, tolerance);
        return;
    }
    // The samples decimate takes as they are: from the one before the range to the first
    // at or past its end.
    const uint64_t from = ring.lowerBoundNumber(map.x.from);
    const uint64_t first = from > ring.first() ? from - 1 : from;
    const uint64_t end = std::min(ring.lowerBoundNumber(map.x.to), ring.end() - 1) + 1;
    const Scale scale{clears, map.x.span(), map.y.from, map.y.to, map.from, map.to, tolerance};
    if (!keeps(ring, scale, first, end) || localX(ring, end - 1, map) > kMostLocalX) {
        kept_ = true;
        scale_ = scale;
        origin_ = static_cast<double>(ring.sampleNumber(first));
        first_ = first;
        next_ = first;
        thinner_ = PolylineThinner(tolerance);
    }
    for (; next_ < end; ++next_) thinner_.add({localX(ring, next_, map), map.screenY(ring.value(next_))});
    first_ = first;
    const float dx = map.screenX(origin_);
    thinner_.dropBefore(map.screenX(static_cast<double>(ring.sampleNumber(first))) - dx);
    thinner_.polyline(dx, out);
}

}  // namespace plot
