// A series' line kept from frame to frame: while the view follows the newest samples, each
// frame's line passes within the tolerance of every sample in view and ends at the newest;
// any other change of the view draws it as a first frame does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "plot/series_trace.h"

namespace {

using plot::ScreenPoint;

constexpr float kTolerance = 0.25f;

float distanceToSegment(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    const float t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The last span samples, in a plot of 1,200 by 300 pixels, y from -120 to 120.
plot::ScreenMapping following(const plot::SampleRing& ring, double span, double yTo = 120) {
    plot::ScreenMapping map;
    map.from = {64, 40};
    map.to = {1264, 340};
    const double newest = static_cast<double>(ring.sampleNumber(ring.end() - 1));
    map.x = {std::max(newest, span) - span, std::max(newest, span)};
    map.y = {-yTo, yTo};
    return map;
}

// Every sample in view lies within the tolerance of the line, which runs on past both edges.
void expectCovers(const plot::SampleRing& ring, const plot::ScreenMapping& map, const std::vector<ScreenPoint>& line) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_LE(line.front().x, map.from.x + 1e-3f);
    EXPECT_FLOAT_EQ(line.back().x, map.screenX(static_cast<double>(ring.sampleNumber(ring.end() - 1))));
    size_t segment = 0;
    for (uint64_t index = ring.lowerBoundNumber(map.x.from); index < ring.end(); ++index) {
        const ScreenPoint point{map.screenX(static_cast<double>(ring.sampleNumber(index))), map.screenY(ring.value(index))};
        while (segment + 1 < line.size() && line[segment + 1].x < point.x) ++segment;
        const ScreenPoint& to = line[std::min(segment + 1, line.size() - 1)];
        ASSERT_LE(distanceToSegment(point, line[segment], to), kTolerance + 0.02f) << index;
    }
}

TEST(SeriesTrace, FollowingTheNewestEachFramesLineCoversTheSamplesInView) {
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0, 3);
    plot::SampleRing ring(50000);
    plot::SeriesTrace trace;
    std::vector<ScreenPoint> line;
    uint64_t number = 0;
    // Past the float range the kept line's x starts again from the view's left.
    for (int frame = 0; frame < 600; ++frame) {
        const int arriving = 1 + static_cast<int>(random() % 60);
        for (int sample = 0; sample < arriving; ++sample, ++number) {
            ring.push(number, 0, 100 * std::sin(static_cast<double>(number) / 40) + noise(random));
        }
        const plot::ScreenMapping map = following(ring, 1000);
        trace.trace(ring, 1, plot::XAxis::SampleNumber, map, kTolerance, line);
        expectCovers(ring, map, line);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(SeriesTrace, AnotherScaleYOrClearDrawsTheLineAsAFirstFrameDoes) {
    plot::SampleRing ring(50000);
    for (uint64_t number = 0; number < 5000; ++number) ring.push(number, 0, 80 * std::sin(number / 25.0));
    struct Change {
        const char* name;
        double span;
        double yTo;
        uint64_t clears;
    };
    const Change changes[] = {{"zoomed", 700, 120, 1}, {"y", 1000, 90, 1}, {"cleared", 1000, 120, 2},
                              {"columns of many samples", 4000, 120, 1}};
    for (const Change& change : changes) {
        plot::SeriesTrace trace;
        std::vector<ScreenPoint> line;
        trace.trace(ring, 1, plot::XAxis::SampleNumber, following(ring, 1000), kTolerance, line);
        const plot::ScreenMapping map = following(ring, change.span, change.yTo);
        trace.trace(ring, change.clears, plot::XAxis::SampleNumber, map, kTolerance, line);
        plot::SeriesTrace fresh;
        std::vector<ScreenPoint> first;
        fresh.trace(ring, change.clears, plot::XAxis::SampleNumber, map, kTolerance, first);
        ASSERT_EQ(line.size(), first.size()) << change.name;
        for (size_t at = 0; at < line.size(); ++at) {
            EXPECT_EQ(line[at].x, first[at].x) << change.name << " " << at;
            EXPECT_EQ(line[at].y, first[at].y) << change.name << " " << at;
        }
    }
}

}  // namespace
