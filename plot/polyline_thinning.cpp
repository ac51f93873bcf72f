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

using Sleeve = PolylineThinner::Sleeve;

// The directions from the anchor that pass within the tolerance of every point since it.
Sleeve sleeveFrom(ScreenPoint anchor) { return Sleeve{anchor, -INFINITY, INFINITY}; }

// Narrows the sleeve to the point; false when the point lies outside it.
bool take(Sleeve& sleeve, ScreenPoint point, float tolerance) {
    const float dx = point.x - sleeve.anchor.x;
    const float dy = point.y - sleeve.anchor.y;
    const float squared = dx * dx + dy * dy;
    if (squared <= tolerance * tolerance) return true;
    const float angle = pseudoAngle(dx, dy);
    if (angle < sleeve.low || angle > sleeve.high) return false;
    // The two tangents from the anchor to the circle of the tolerance about the point.
    const float along = std::sqrt(squared - tolerance * tolerance);
    sleeve.low = std::max(sleeve.low, pseudoAngle(dx * along + dy * tolerance, dy * along - dx * tolerance));
    sleeve.high = std::min(sleeve.high, pseudoAngle(dx * along - dy * tolerance, dy * along + dx * tolerance));
    return true;
}

}  // namespace

void thinPolyline(std::vector<ScreenPoint>& points, float tolerance) {
    if (points.size() < 3) return;
    PolylineThinner thinner(tolerance);
    for (const ScreenPoint& point : points) thinner.add(point);
    thinner.polyline(0, points);
}

void PolylineThinner::add(ScreenPoint point) {
    if (kept_.empty()) {
        kept_.push_back(point);
        sleeve_ = sleeveFrom(point);
    } else if (!take(sleeve_, point, tolerance_)) {
        // The point before this one ends the run: the next run starts from it.
        kept_.push_back(last_);
        sleeve_ = sleeveFrom(last_);
        take(sleeve_, point, tolerance_);
    }
    ++added_;
    last_ = point;
}

void PolylineThinner::dropBefore(float x) {
    size_t drop = 0;
    // The sleeve's anchor stays.
    while (drop + 1 < kept_.size() && kept_[drop + 1].x < x) ++drop;
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void PolylineThinner::polyline(float dx, std::vector<ScreenPoint>& out) const {
    out.clear();
    for (const ScreenPoint& point : kept_) out.push_back({point.x + dx, point.y});
    // The last point added ends the line; alone, it is the first kept.
    if (added_ > 1) out.push_back({last_.x + dx, last_.y});
}

}  // namespace plot
