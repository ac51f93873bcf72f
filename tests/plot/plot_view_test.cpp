// The plot's view: following, zoom, pan, Pause and the way back; y fitting what is in
// view, "Fixed y", hidden series; round ticks; the readout at the pointer.
#include <gtest/gtest.h>

#include <string>

#include "plot/plot_view.h"

namespace {

using plot::PlotData;
using plot::PlotView;
using plot::XAxis;

constexpr int64_t kMs = 1000000;  // system_clock ticks (ns) in a millisecond

// count lines "a:<n> b:<-n>" (b on every other line), 10 ms apart.
void addLines(PlotData& data, int from, int count) {
    // When each call goes on where the last one stopped, n is the value of a, the sample number
    // and the time in 10 ms steps all at once. The expected ranges below rest on this.
    for (int n = from; n < from + count; ++n) {
        const std::string line = "a:" + std::to_string(n) + (n % 2 == 0 ? " b:" + std::to_string(-n) : "");
        data.addLine(line, int64_t(n) * 10 * kMs);
    }
}

// The view is 1000 samples wide and its right edge is the newest sample, 4999. A pan of 500 goes
// towards older samples, to 4499, and ends following, so the 100 samples added next do not move
// it. Following again jumps to the newest, 5099.
TEST(PlotView, FollowsTheNewestThousandUntilDraggedAndADoubleClickFollowsAgain) {
    PlotData data;
    PlotView view;
    addLines(data, 0, 10);
    EXPECT_EQ(plot::viewRange(view, data).from, 0) << "few samples grow from the left edge";
    addLines(data, 10, 4990);
    EXPECT_EQ(plot::viewRange(view, data).to, 4999);
    EXPECT_EQ(plot::viewRange(view, data).span(), 1000);
    plot::panView(view, data, 500);
    addLines(data, 5000, 100);
    EXPECT_FALSE(view.following);
    EXPECT_EQ(plot::viewRange(view, data).to, 4499) << "dragged away, it stays put";
    plot::followView(view);
    EXPECT_EQ(plot::viewRange(view, data).to, 5099);
}

TEST(PlotView, ZoomKeepsThePointerStillOrTheNewestWhileFollowing) {
    PlotData data;
    PlotView view;
    addLines(data, 0, 5000);
    // While following, the pointer at 4700 has no effect: the right edge stays at 4999 and only
    // the span halves, from 1000 to 500.
    plot::zoomView(view, data, 0.5, 4700);
    EXPECT_EQ(plot::viewRange(view, data).to, 4999);
    EXPECT_EQ(plot::viewRange(view, data).span(), 500);
    plot::panView(view, data, 1000);  // [3499, 3999]
    // The pointer stands 100 samples from the left edge and 400 from the right. Doubling makes
    // these 200 and 800, so the range becomes 3399 to 4399 and 3599 keeps its place on the screen.
    plot::zoomView(view, data, 2, 3599);
    EXPECT_DOUBLE_EQ(plot::viewRange(view, data).from, 3599 - 200);
    EXPECT_DOUBLE_EQ(plot::viewRange(view, data).to, 3599 + 800);
    // A hundred halvings would end far below one sample without the lower limit; the doublings
    // below reach the upper limit of 100000 from 10 after 14 steps.
    for (int step = 0; step < 100; ++step) plot::zoomView(view, data, 0.5, 3599);
    EXPECT_EQ(view.span, 10) << "at least ten samples";
    for (int step = 0; step < 100; ++step) plot::zoomView(view, data, 2, 3599);
    EXPECT_EQ(view.span, 100000) << "at most what a series keeps";
}

// The pause holds the right edge at 2999 although 500 more samples come in. Ending it does not
// resume from there but goes to the newest, 3499.
TEST(PlotView, PauseHoldsTheRangeWhileSamplesArrive) {
    PlotData data;
    PlotView view;
    addLines(data, 0, 3000);
    plot::setPaused(view, data, true);
    addLines(data, 3000, 500);
    EXPECT_EQ(plot::viewRange(view, data).to, 2999);
    plot::setPaused(view, data, false);
    EXPECT_EQ(plot::viewRange(view, data).to, 3499) << "following again";
}

TEST(PlotView, TheTimeAxisSpansWhatTheSamplesInViewCovered) {
    PlotData data;
    PlotView view;
    addLines(data, 0, 3000);
    // Changing the axis converts the span instead of resetting it: 1000 samples of 10 ms become 10
    // seconds, and the newest sample, 2999, stands at 29.99. Going back gives 1000 again, within
    // rounding.
    plot::setAxis(view, data, XAxis::Time);
    EXPECT_NEAR(view.span, 10, 1e-6) << "samples 1999 to 2999, 10 ms apart";
    EXPECT_NEAR(plot::viewRange(view, data).to, 29.99, 1e-9);
    plot::setAxis(view, data, XAxis::SampleNumber);
    EXPECT_NEAR(view.span, 1000, 1e-6);
}

TEST(PlotView, YFitsTheShownSeriesInViewUnlessFixed) {
    PlotData data;
    PlotView view;
    addLines(data, 0, 3000);
    const plot::XRange range = plot::viewRange(view, data);  // samples 1999..2999
    plot::YRange y = plot::yRangeFor(view, data, range);
    // b exists on even samples only, so its lowest value in view is -2998, while a reaches 2999.
    // The height is 5997, and 5% of it, 299.85, is added at each end.
    EXPECT_NEAR(y.from, -2998 - 0.05 * (2999 + 2998), 1e-6);
    EXPECT_NEAR(y.to, 2999 + 0.05 * (2999 + 2998), 1e-6);
    // Index 1 is b, the second label seen. With a alone the values run from 1999 to 2999, so the
    // margin is 50 and the lower end 1949.
    view.hidden[1] = true;
    y = plot::yRangeFor(view, data, range);
    EXPECT_NEAR(y.from, 1999 - 0.05 * 1000, 1e-6);
    view.fixedY = true;
    view.yMin = -5;
    view.yMax = 5;
    y = plot::yRangeFor(view, data, range);
    EXPECT_EQ(y.from, -5);
    EXPECT_EQ(y.to, 5);
    view.yMin = 6;  // not a range: y fits again
    EXPECT_NEAR(plot::yRangeFor(view, data, range).from, 1949, 1e-6);
    PlotData flat;
    flat.addLine("7", 0);
    // A single value has no height for a percentage to widen, so the range is opened by a whole
    // unit below 7.
    EXPECT_EQ(plot::yRangeFor(PlotView(), flat, plot::viewRange(PlotView(), flat)).from, 6);
}

TEST(PlotView, TicksAreRoundValues) {
    // Each case gives the range, the most ticks allowed and the ticks expected. From 0 to 10 with
    // at most 6, a step of 1 would need 11 ticks, so the step is 2. From -7 to -3 with at most 3,
    // a step of 1 gives 5 ticks, so only -6 and -4 remain. An empty range gives none.
    const std::vector<std::tuple<double, double, int, std::vector<double>>> cases = {
        {0, 10, 6, {0, 2, 4, 6, 8, 10}},
        {-0.13, 0.27, 5, {-0.1, 0, 0.1, 0.2}},
        {1e6, 1.00000025e6, 4, {1e6, 1.0000001e6, 1.0000002e6}},
        {-7, -3, 3, {-6, -4}},
        {3, 3, 5, {}},
    };
    for (const auto& [from, to, most, expected] : cases) {
        const std::vector<double> ticks = plot::roundTicks(from, to, most);
        ASSERT_EQ(ticks.size(), expected.size()) << from << " " << to;
        // Near zero this comparison allows almost no error, so a tick that drifted to -1e-17 would
        // fail against 0.
        for (size_t index = 0; index < ticks.size(); ++index) EXPECT_DOUBLE_EQ(ticks[index], expected[index]);
    }
    // The second argument is the step, which sets the decimals: one for 0.1, two for 0.05 and none
    // for 500.
    EXPECT_EQ(plot::tickLabel(0.1, 0.1), "0.1");
    EXPECT_EQ(plot::tickLabel(-1e-17, 0.1), "-0.0") << "what the sum's drift would give, were it not rounded";
    EXPECT_EQ(plot::tickLabel(2500, 500), "2500");
    EXPECT_EQ(plot::tickLabel(1.25, 0.05), "1.25");
}

TEST(PlotView, TheReadoutIsTheNearestSampleWithEverySeriesValueInIt) {
    PlotData data;
    addLines(data, 0, 100);
    // The nearest sample to 41.2 is 41, an odd one, so b has no value there. The entry stays in
    // the list as empty, which keeps values in line with the series.
    const std::optional<plot::Readout> at41 = plot::readoutAt(data, XAxis::SampleNumber, 41.2);
    ASSERT_TRUE(at41);
    EXPECT_EQ(at41->sampleNumber, 41u);
    EXPECT_EQ(at41->values, (std::vector<std::optional<double>>{41, std::nullopt}));
    // Samples are 0.01 s apart, so 0.419 s lies nearest to sample 42.
    const std::optional<plot::Readout> byTime = plot::readoutAt(data, XAxis::Time, 0.419);
    ASSERT_TRUE(byTime);
    EXPECT_EQ(byTime->sampleNumber, 42u);
    EXPECT_EQ(byTime->values, (std::vector<std::optional<double>>{42, -42}));
    // A pointer far past the end reads the last sample; only a plot without samples gives no
    // readout.
    EXPECT_EQ(plot::readoutAt(data, XAxis::SampleNumber, 1e9)->sampleNumber, 99u);
    EXPECT_FALSE(plot::readoutAt(PlotData(), XAxis::SampleNumber, 3));
}

}  // namespace
