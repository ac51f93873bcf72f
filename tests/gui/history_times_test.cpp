// The arrival times beside the history, read from the history store: which line gets
// which stamp as the history takes chunks, drops lines from its front and is cleared,
// with the link's markers in the store between them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fake_link.h"
#include "gui/views/history_times.h"
#include "gui/window/receive_history.h"
#include "time_zone.h"

namespace {

using namespace std::string_literals;

const std::string kLoaded = "Serial monitor loaded correctly. \n";

serial::ArrivalTime at(int ms) {
    return serial::ArrivalTime{} + std::chrono::hours(12) + std::chrono::milliseconds(ms);
}

// Seconds are not carried into minutes, so `ms` must stay below 60,000. stamp(123) is
// "12:00:00.123 ", 13 characters.
std::string stamp(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "12:00:%02d.%03d ", ms / 1000, ms % 1000);
    return text;
}

// Goes through the receive step, which brings the shown text, the store and the times forward
// together; stamped() needs all three to agree.
void take(MonitorState& state, const std::string& bytes, int ms) { receiveChunk(state, {bytes, at(ms)}); }

std::string stamped(const MonitorState& state) {
    return state.historyTimes.stamped(state.historyText, state.historyLength, state.historyStore);
}

struct TimesCase {
    const char* name;
    std::vector<std::pair<std::string, int>> chunks;  // bytes, arrival in ms after noon
    std::string shown;
};

class HistoryTimesTable : public testing::TestWithParam<TimesCase> {};

TEST_P(HistoryTimesTable, StampsEachLineWithItsFirstByte) {
    // Stamps are in local time; with UTC0 the noon of at() reads as 12:00.
    test_support::InTimeZone zone("UTC0");
    StandaloneState standalone;
    for (const auto& [bytes, ms] : GetParam().chunks) take(standalone.state, bytes, ms);
    EXPECT_EQ(stamped(standalone.state), GetParam().shown);
}

// Zero bytes do not reach the shown text but do begin a line: "\0\0" at 1 ms gives "xy" the stamp
// of 1, not 2. A carriage return ends no line, so the three "T=" values share one stamp. The
// loaded notice came from no device and has none.
INSTANTIATE_TEST_SUITE_P(Gui, HistoryTimesTable, testing::Values(
    TimesCase{"Nothing", {}, kLoaded},
    TimesCase{"OneLine", {{"hello\n", 1}}, kLoaded + stamp(1) + "hello\n"},
    TimesCase{"LinesAcrossChunks", {{"hel", 1}, {"lo\nwor", 2}, {"ld\n", 3}},
              kLoaded + stamp(1) + "hello\n" + stamp(2) + "world\n"},
    TimesCase{"UnfinishedLine", {{"a\nb", 7}}, kLoaded + stamp(7) + "a\n" + stamp(7) + "b"},
    TimesCase{"ZeroBytesAreTheLinesFirst", {{"\0\0"s, 1}, {"x\0y\n"s, 2}}, kLoaded + stamp(1) + "xy\n"},
    TimesCase{"CarriageReturnsEndNoLine", {{"T=1\rT=2\r", 1}, {"T=3\n", 2}}, kLoaded + stamp(1) + "T=1\rT=2\rT=3\n"},
    TimesCase{"EmptyLines", {{"\n\n", 4}}, kLoaded + stamp(4) + "\n" + stamp(4) + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryTimes, LinesDroppedFromTheFrontTakeTheirTimesWith) {
    test_support::InTimeZone zone("UTC0");
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    // Line n arrives n ms after noon, so its number and its milliseconds have the same three
    // digits. 500 lines of 9 bytes are 4,500 bytes, far more than the shown text holds, so most of
    // them have been dropped.
    for (int line = 0; line < 500; ++line) {
        char text[16];
        std::snprintf(text, sizeof text, "line %03d\n", line);
        take(state, text, line);
    }
    // Every line shown carries its own time: "12:00:00.123 line 123".
    const std::string shown = stamped(state);
    size_t lines = 0;
    for (size_t from = 0; from < shown.size(); ++lines) {
        const size_t end = shown.find('\n', from);
        const std::string line = shown.substr(from, end - from);
        // 13 characters of stamp and 8 of text; the milliseconds start at 9 and the line's number
        // at 18.
        ASSERT_EQ(line.size(), 21u) << line;
        EXPECT_EQ(line.substr(9, 3), line.substr(18, 3)) << line;
        from = end + 1;
    }
    EXPECT_EQ(lines, state.historyLength / 9);
}

TEST(HistoryTimes, MarkersInTheStoreMoveNoStamp) {
    test_support::InTimeZone zone("UTC0");
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    // A marker at 2 ms falls inside the line "two" in the store, yet the shown text has it as one
    // line, which keeps the time of "tw", 1 ms. The marker texts are not part of what is shown
    // here.
    take(state, "one\ntw", 1);
    state.historyStore.appendMarker(history::MarkerKind::Unplugged, "gone", at(2));
    take(state, "o\nthree", 3);
    state.historyStore.appendMarker(history::MarkerKind::Reconnected, "back", at(4));
    EXPECT_EQ(stamped(state), kLoaded + stamp(1) + "one\n" + stamp(1) + "two\n" + stamp(3) + "three");
}

TEST(HistoryTimes, LinesOlderThanTheStoreKeepsShowNoTime) {
    test_support::InTimeZone zone("UTC0");
    serial::FakeSerialPlatform platform;
    useSerial link(platform);
    // A store of 12 bytes keeps "second\n" and "third", 7 + 5, and has lost "first\n", which the
    // shown text still has.
    MonitorState small(link, 12);
    take(small, "first\n", 1);
    take(small, "second\n", 2);
    take(small, "third", 3);
    EXPECT_EQ(small.historyTimes.stamped(small.historyText, small.historyLength, small.historyStore),
              kLoaded + "first\n" + stamp(2) + "second\n" + stamp(3) + "third");
}

TEST(HistoryTimes, ALineCutAtTheFrontKeepsTheTimeItBeganAt) {
    test_support::InTimeZone zone("UTC0");
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    take(state, "old\n", 1);
    // 1,400 bytes without a line feed: the text keeps the last 1,023, that is 323 of 'a' and 700
    // of 'b'. The line's real first byte is gone from it, but the stamp stays at 5 ms.
    take(state, std::string(700, 'a'), 5);
    take(state, std::string(700, 'b'), 6);
    ASSERT_EQ(state.historyLength, kHistoryMaxLength);
    EXPECT_EQ(stamped(state), stamp(5) + std::string(323, 'a') + std::string(700, 'b'));
}

TEST(HistoryTimes, TheClearedNoticeHasNoTime) {
    test_support::InTimeZone zone("UTC0");
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    take(state, "before\nhalf", 1);
    // Clearing takes the unfinished "half" with it, so "after" begins a line of its own at 2 ms.
    clearHistory(state);
    take(state, "after\n", 2);
    EXPECT_EQ(stamped(state), "History cleared\n" + stamp(2) + "after\n");
}

// A text that did not come through the receive step (set directly) shows unstamped
// rather than with times of other lines.
TEST(HistoryTimes, ATextNotTakenThroughItShowsNoTimes) {
    // 34 is the length of kLoaded. With the 2 bytes noted below, the times account for 36 bytes,
    // while the text handed in has 100.
    HistoryTimes times(34);
    history::HistoryStore store;
    store.appendReceived("x\n", at(1));
    times.note(2);
    const std::string other(100, 'z');
    EXPECT_EQ(times.stamped(other.data(), other.size(), store), other);
}

}  // namespace
