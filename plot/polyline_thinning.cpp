#include "plot/polyline_thinning.h"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

// The directions from an anchor that pass within the tolerance of every point since it.
struct Sleeve {
    ScreenPoint anchor;
    float low = -INFINITY;
    float high = INFINITY;

    // Narrows the sleeve to the point; false when the point lies outside it.
    bool take(ScreenPoint point, float tolerance) {
        const float dx = point.x - anchor.x;
        const float dy = point.y - anchor.y;
        const float distance = std::hypot(dx, dy);
        if (distance <= tolerance) return true;
        const float angle = std::atan2(dy, dx);
        if (angle < low || angle > high) return false;
        const float half = std::asin(tolerance / distance);
        low = std::max(low, angle - half);
        high = std::min(high, angle + half);
        return true;
    }
};

}  // namespace

void thinPolyline(std::vector<ScreenPoint>& points, float tolerance) {
    if (points.size() < 3) return;
    size_t kept = 1;  // points[0, kept) stay; the last of them is the sleeve's anchor
    Sleeve sleeve{points[0]};
    for (size_t index = 1; index < points.size(); ++index) {
        if (sleeve.take(points[index], tolerance)) continue;
        // The point before this one ends the run: the next run starts from it.
        points[kept++] = points[index - 1];
        sleeve = Sleeve{points[index - 1]};
        sleeve.take(points[index], tolerance);
    }
    points[kept++] = points.back();
    points.resize(kept);
}

}  // namespace plot
