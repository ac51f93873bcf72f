#include "plot/polyline_thinning.h"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

// A value that grows with a direction's angle over (-pi, pi], as atan2 does, without
// its cost: in (-2, 2], by how far the direction turns from the x axis in |x| + |y|.
float pseudoAngle(float x, float y) {
    const float turn = y / (std::fabs(x) + std::fabs(y));
    if (x >= 0) return turn;
    return y >= 0 ? 2 - turn : -2 - turn;
}

// The directions from an anchor that pass within the tolerance of every point since it.
struct Sleeve {
    ScreenPoint anchor;
    float low = -INFINITY;
    float high = INFINITY;

    // Narrows the sleeve to the point; false when the point lies outside it.
    bool take(ScreenPoint point, float tolerance) {
        const float dx = point.x - anchor.x;
        const float dy = point.y - anchor.y;
        const float squared = dx * dx + dy * dy;
        if (squared <= tolerance * tolerance) return true;
        const float angle = pseudoAngle(dx, dy);
        if (angle < low || angle > high) return false;
        // The two tangents from the anchor to the circle of the tolerance about the point.
        const float along = std::sqrt(squared - tolerance * tolerance);
        low = std::max(low, pseudoAngle(dx * along + dy * tolerance, dy * along - dx * tolerance));
        high = std::min(high, pseudoAngle(dx * along - dy * tolerance, dy * along + dx * tolerance));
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
