// The sample rings and decimation: every column keeps its min and max, whatever the
// samples, the ring's wrap and the columns; the newest samples are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "plot/decimate.h"

namespace {

using plot::PlotPoint;
using plot::SampleRing;
using plot::XAxis;
using plot::XRange;

// Samples numbered with gaps (a series missing from some lines), times 1 ms apart.
SampleRing randomRing(size_t kept, size_t pushed, std::mt19937& random) {
    SampleRing ring(kept);
    std::uniform_real_distribution<double> value(-1000, 1000);
    uint64_t number = 0;
    for (size_t index = 0; index < pushed; ++index) {
        number += 1 + random() % 3;
        ring.push(number, number * 0.001, value(random));
    }
    return ring;
}

TEST(Decimate, EveryColumnKeepsTheMinAndMaxOfItsSamples) {
    std::mt19937 random(7);
    for (const size_t pushed : {0u, 3u, 500u, 5000u, 13001u}) {
        const SampleRing ring = randomRing(4000, pushed, random);
        // Columns of many samples, of a few (at most four sample numbers each), of less than one.
        for (const int columns : {1, 7, 300, 1000, 5000}) {
            for (const XAxis axis : {XAxis::SampleNumber, XAxis::Time}) {
                const double scale = axis == XAxis::Time ? 0.001 : 1;
                const double last = ring.empty() ? 10 : plot::sampleX(ring, ring.end() - 1, axis);
                const XRange range{last - 3333 * scale, last + 17 * scale};
                std::vector<PlotPoint> points;
                plot::decimate(ring, axis, range, columns, points);
                const double width = range.span() / columns;
                for (int column = 0; column < columns; ++column) {
                    const double from = range.from + width * column;
                    const double to = column + 1 == columns ? range.to : range.from + width * (column + 1);
                    plot::Extent truth, shown;
                    for (uint64_t at = ring.first(); at < ring.end(); ++at) {
                        const double x = plot::sampleX(ring, at, axis);
                        if (x >= from && x < to) truth.add(ring.value(at));
                    }
                    for (const PlotPoint& point : points) {
                        if (point.x >= from && point.x < to) shown.add(point.y);
                    }
                    ASSERT_EQ(truth.empty, shown.empty) << pushed << " " << columns << " " << column;
                    ASSERT_EQ(truth.min, shown.min) << pushed << " " << columns << " " << column;
                    ASSERT_EQ(truth.max, shown.max) << pushed << " " << columns << " " << column;
                }
                // The line runs on past both edges when there are samples beyond them.
                if (!ring.empty() && plot::sampleX(ring, ring.first(), axis) < range.from) {
                    EXPECT_LT(points.front().x, range.from);
                }
                {
                    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                                               [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; }));
                }
                // Its cost follows the columns: at most four points a column and the two ends.
                EXPECT_LE(points.size(), 4u * static_cast<size_t>(columns) + 2);
            }
        }
    }
}

TEST(SampleRing, KeepsTheNewestSamplesAndTheirExtentsAcrossItsWrap) {
    SampleRing ring(1000);
    for (uint64_t number = 0; number < 10000; ++number) ring.push(number, 0, static_cast<double>(number % 777));
    EXPECT_EQ(ring.size(), 1000u);
    EXPECT_EQ(ring.sampleNumber(ring.first()), 9000u);
    EXPECT_EQ(ring.value(ring.end() - 1), 9999 % 777);
    const plot::Extent all = ring.extent(0, ring.end());
    EXPECT_EQ(all.min, 0);
    EXPECT_EQ(all.max, 776);
    // Dropped samples never count, also where a block is half dropped.
    const plot::Extent tail = ring.extent(ring.first(), ring.first() + 100);
    EXPECT_EQ(tail.min, 9000 % 777);
    EXPECT_EQ(tail.max, 9099 % 777);
}

}  // namespace
