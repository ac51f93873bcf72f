// Thinning the drawn polyline: every point dropped lies within the tolerance of the line
// drawn without it; straight runs become one segment; ends and corners stay; points given
// one at a time thin as all at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "plot/polyline_thinning.h"

namespace {

using plot::ScreenPoint;

// Projects p onto the line through a and b and clamps the position t to 0..1, so a point beyond an
// end is measured to that end. length is the squared length. When a and b coincide it is 0, and t
// stays 0 to avoid dividing by it.
float distanceToSegment(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    const float t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

TEST(PolylineThinning, EveryDroppedPointLiesWithinTheToleranceOfTheLineDrawn) {
    // A fixed seed repeats the same noise from run to run, so a failure can be reproduced.
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 1);
    // No noise, noise mostly within the 0.4 tolerance, and noise well beyond it.
    for (const float noiseScale : {0.0f, 0.2f, 3.0f}) {
        std::vector<ScreenPoint> original;
        for (int x = 0; x < 2000; ++x) original.push_back({x * 0.6f, 100 * std::sin(x / 50.0f) + noiseScale * noise(random)});
        std::vector<ScreenPoint> thinned = original;
        plot::thinPolyline(thinned, 0.4f);
        ASSERT_GE(thinned.size(), 2u);
        EXPECT_EQ(thinned.front().x, original.front().x);
        EXPECT_EQ(thinned.back().x, original.back().x);
        if (noiseScale == 0) {
            EXPECT_LT(thinned.size(), original.size() / 5) << "a smooth curve thins";
        }
        // x rises along both lines, so the segment that covers a point is found by moving forward
        // only.
        size_t segment = 0;
        for (const ScreenPoint& point : original) {
            while (segment + 1 < thinned.size() && thinned[segment + 1].x < point.x) ++segment;
            // The min keeps the index inside the line when segment is its last point.
            const ScreenPoint& to = thinned[std::min(segment + 1, thinned.size() - 1)];
            // The added 0.001 leaves room for float rounding in the distance itself.
            EXPECT_LE(distanceToSegment(point, thinned[segment], to), 0.4f + 1e-3f) << point.x << " " << noiseScale;
        }
    }
}

TEST(PolylineThinning, AStraightRunIsOneSegmentAndAPeakStays) {
    std::vector<ScreenPoint> line;
    for (int x = 0; x <= 100; ++x) line.push_back({float(x), 2.0f * x});
    plot::thinPolyline(line, 0.4f);
    EXPECT_EQ(line.size(), 2u);
    // Two points share x = 2, so the spike is vertical. Its top must come through with y exactly
    // -50, as a point given and not an average.
    std::vector<ScreenPoint> peak = {{0, 0}, {1, 0}, {2, 0}, {2, -50}, {3, 0}, {4, 0}};
    plot::thinPolyline(peak, 0.4f);
    bool topKept = false;
    for (const ScreenPoint& point : peak) topKept = topKept || point.y == -50;
    EXPECT_TRUE(topKept);
}

TEST(PolylineThinning, PointsGivenOneAtATimeThinAsAllAtOnce) {
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 2);
    // One, two and three points test the ends, where little or nothing can be dropped; the longer
    // runs test the thinning.
    for (const size_t count : {1u, 2u, 3u, 40u, 3000u}) {
        std::vector<ScreenPoint> points;
        for (size_t x = 0; x < count; ++x) points.push_back({x * 0.7f, 50 * std::sin(x / 30.0f) + noise(random)});
        plot::PolylineThinner thinner(0.25f);
        for (const ScreenPoint& point : points) thinner.add(point);
        std::vector<ScreenPoint> streamed;
        // The first argument is added to each x of the result, hence the + 10 in the comparison
        // below.
        thinner.polyline(10, streamed);
        // This shortens points in place, so it must come after the loop that feeds them to the
        // thinner. From here on points holds the expected line.
        plot::thinPolyline(points, 0.25f);
        ASSERT_EQ(streamed.size(), points.size()) << count;
        for (size_t at = 0; at < points.size(); ++at) {
            EXPECT_EQ(streamed[at].x, points[at].x + 10) << count << " " << at;
            EXPECT_EQ(streamed[at].y, points[at].y) << count << " " << at;
        }
    }
}

}  // namespace
