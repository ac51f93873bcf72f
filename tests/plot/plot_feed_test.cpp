// The plot fed from the history store: whole received lines only, each once, however
// the reads cut them; markers and sent lines aside; the 16th series is the last; a clear
// of the store clears the plot.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plot/plot_feed.h"

namespace {

using history::HistoryStore;
using Clock = std::chrono::system_clock;

const Clock::time_point kNoon{std::chrono::hours(24 * 20000 + 12)};

// The indexes run from first() up to but not including end(), so the helper does not assume that
// the oldest kept sample stands at 0.
std::vector<double> valuesOf(const plot::PlotData& data, size_t series) {
    std::vector<double> values;
    const plot::SampleRing& ring = data.series(series).samples;
    for (uint64_t at = ring.first(); at < ring.end(); ++at) values.push_back(ring.value(at));
    return values;
}

// Series stand in the order in which their names first appear. A bare number is named by its place
// in the line: "5 6" starts series "1" and "2", and the later "9" joins "1". In "b:3 a:4" the
// names decide, so a gets 4 although it comes second.
TEST(PlotData, AValueGoesToItsSeriesByNameWhereverItStandsInTheLine) {
    plot::PlotData data;
    for (const char* line : {"a:1 b:2", "b:3 a:4", "5 6", "x:7 a:8", "9"}) data.addLine(line, 0);
    const std::vector<std::pair<std::string, std::vector<double>>> expected = {
        {"a", {1, 4, 8}}, {"b", {2, 3}}, {"1", {5, 9}}, {"2", {6}}, {"x", {7}}};
    ASSERT_EQ(data.seriesCount(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(data.series(index).label, expected[index].first);
        EXPECT_EQ(valuesOf(data, index), expected[index].second) << expected[index].first;
    }
}

// The three reads join into "a:12.5,b:-3" and "a:4". Reading "a:1" early would have plotted 1 and
// then lost the rest of the number.
TEST(PlotFeed, ALineCutAcrossReadsIsReadOnceWhole) {
    HistoryStore store;
    plot::PlotFeed feed;
    plot::startFeed(feed, store);
    store.appendReceived("a:1", kNoon);
    // The result is empty because no label was left out. It does not tell whether samples were
    // added, so the sample count is checked on its own.
    EXPECT_FALSE(plot::feedPlot(feed, store));
    EXPECT_EQ(feed.data.sampleCount(), 0u) << "the open line waits";
    store.appendReceived("2.5,b:", kNoon + std::chrono::milliseconds(5));
    plot::feedPlot(feed, store);
    store.appendReceived("-3\r\na:4\n", kNoon + std::chrono::milliseconds(9));
    plot::feedPlot(feed, store);
    // Nothing has arrived since the last feed, so this second call must leave the count at 2.
    plot::feedPlot(feed, store);
    ASSERT_EQ(feed.data.seriesCount(), 2u);
    EXPECT_EQ(valuesOf(feed.data, 0), (std::vector<double>{12.5, 4}));
    EXPECT_EQ(valuesOf(feed.data, 1), (std::vector<double>{-3}));
    EXPECT_EQ(feed.data.sampleCount(), 2u);
    // A line's time is its first byte's.
    EXPECT_EQ(feed.data.series(0).samples.time(0), 0);
    // Both values of the first line carry its sample number, 0; the number belongs to the line and
    // not to the series.
    EXPECT_EQ(feed.data.series(1).samples.sampleNumber(0), 0u);
}

TEST(PlotFeed, MarkersSentLinesAndLinesWithoutNumbersAreNoSamples) {
    HistoryStore store;
    plot::PlotFeed feed;
    plot::startFeed(feed, store);
    // The marker holds 115200 as a bare number, which would be plotted if the feed parsed marker
    // text.
    store.appendMarker(history::MarkerKind::Connected, "── connected to /dev/ttyUSB0 at 115200 ──", kNoon);
    store.appendReceived("boot ok\n7\n", kNoon);
    store.appendSent("99", kNoon);
    store.appendReceived("8\n", kNoon + std::chrono::seconds(2));
    plot::feedPlot(feed, store);
    ASSERT_EQ(feed.data.seriesCount(), 1u);
    EXPECT_EQ(valuesOf(feed.data, 0), (std::vector<double>{7, 8}));
    // Times are in seconds from the plot's start: 7 came at noon, 8 two seconds later.
    EXPECT_EQ(feed.data.series(0).samples.time(1), 2.0);
}

TEST(PlotFeed, SixteenSeriesAtMostAndOneTellingOfTheFirstLabelLeftOut) {
    HistoryStore store;
    plot::PlotFeed feed;
    plot::startFeed(feed, store);
    std::string line;
    // Gives "s1:1 s2:2 ... s18:18 ", two labels more than the plot takes. The space at the end
    // keeps the s19 added below a field of its own.
    for (int series = 1; series <= 18; ++series) line += "s" + std::to_string(series) + ":" + std::to_string(series) + " ";
    store.appendReceived(line + "\n", kNoon);
    EXPECT_EQ(plot::feedPlot(feed, store), std::optional<std::string>("s17"));
    store.appendReceived(line + "s19:1\n", kNoon);
    EXPECT_EQ(plot::feedPlot(feed, store), std::nullopt) << "told once";
    ASSERT_EQ(feed.data.seriesCount(), 16u);
    EXPECT_EQ(feed.data.series(15).label, "s16");
    EXPECT_EQ(valuesOf(feed.data, 15), (std::vector<double>{16, 16}));
    EXPECT_EQ(plot::seriesOverflowLine("s17"), "The plot shows 16 series: \"s17\" and any later new label are not plotted");
    // After a clear the series start again, and a label left out is told again.
    store.clear();
    // x now takes the first of the 16 places and s1 to s15 the rest, so s16 is the first label
    // left out. The count of 2 below shows that samples from before the clear are gone too.
    store.appendReceived("x:1\n" + line + "\n", kNoon);
    EXPECT_EQ(plot::feedPlot(feed, store), std::optional<std::string>("s16"));
    EXPECT_EQ(feed.data.series(0).label, "x");
    EXPECT_EQ(feed.data.sampleCount(), 2u);
}

TEST(PlotFeed, StartsAtTheNewestLinesASeriesKeepsAndSkipsLinesTheStoreDropped) {
    HistoryStore store(4096, 1024);
    // Each line's value is its own number, so the last values in the ring tell exactly which lines
    // were read.
    for (int number = 0; number < 2000; ++number) store.appendReceived(std::to_string(number) + "\n", kNoon);
    // Each series keeps 100 samples here, far fewer than the 2000 lines written, so the size below
    // is the ring's limit.
    plot::PlotFeed feed{plot::PlotData(100), 0, 0, {}};
    plot::startFeed(feed, store);
    plot::feedPlot(feed, store);
    // The reference is used again after the second feed, so it relies on that feed adding to the
    // same series rather than building a new one.
    const plot::SampleRing& ring = feed.data.series(0).samples;
    EXPECT_EQ(ring.size(), 100u);
    EXPECT_EQ(ring.value(ring.end() - 1), 1999);
    // Unread lines the ring dropped are skipped; what is kept is read in order.
    for (int number = 2000; number < 4000; ++number) store.appendReceived(std::to_string(number) + "\n", kNoon);
    plot::feedPlot(feed, store);
    EXPECT_EQ(ring.value(ring.end() - 1), 3999);
    EXPECT_EQ(ring.value(ring.end() - 2), 3998);
}

}  // namespace
