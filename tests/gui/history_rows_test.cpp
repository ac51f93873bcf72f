// The full-history view's rows and position, without a window: rows counted once per
// line, and a position that follows the end or holds its line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gui/views/history_rows.h"
#include "gui/views/view_filter.h"
#include "gui/views/view_position.h"
#include "history/history_store.h"

namespace {

constexpr RowLayout kNarrow{100, 13, false};
constexpr RowLayout kWide{200, 13, false};
const history::Time kNoon = history::Time{} + std::chrono::hours(12);

// One row per 10 bytes (at least one), or per 20 in the wide layout; counts its calls.
class CountingRows : public ::testing::Test {
protected:
    // Returns how many lines syncRows reports as new. A line's length includes its line feed: 30
    // bytes and the feed are 31, so 31 / 10 + 1 = 4 rows in the narrow layout and 31 / 20 + 1 = 2
    // in the wide one. An empty line takes one row.
    uint64_t sync(const RowLayout& layout = kNarrow) {
        const uint64_t perRow = layout.width >= 200 ? 20 : 10;
        return syncRows(rows, store, layout, [this, perRow](const history::HistoryStore& from, history::LineNumber line) {
            ++calls;
            return from.line(line).length / perRow + 1;
        });
    }
    void receive(const std::string& bytes) { store.appendReceived(bytes, kNoon); }
    // The rows the kept lines take, each counted now.
    uint64_t expectedRows(uint64_t perRow = 10) const {
        // Added up from the store alone, so that it can disagree with the index, and without
        // touching `calls`.
        uint64_t total = 0;
        for (auto line = store.firstLine(); line < store.endLine(); ++line) total += store.line(line).length / perRow + 1;
        return total;
    }

    // Small enough for the 400 lines of the ring test to push the oldest ones out.
    history::HistoryStore store{4096, 1024};
    HistoryRows rows;
    int calls = 0;
};

TEST_F(CountingRows, EachLineIsCountedOnceWhenItArrives) {
    receive("short\n");
    EXPECT_EQ(sync(), 0u) << "the first count finds nothing new";
    receive(std::string(25, 'x') + "\n");  // three rows
    EXPECT_EQ(sync(), 1u);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rows.index.totalRows(), 4u);
    EXPECT_EQ(sync(), 0u) << "nothing new";
    EXPECT_EQ(calls, 2);
    store.appendMarker(history::MarkerKind::Disconnected, "\xe2\x94\x80\xe2\x94\x80 disconnected \xe2\x94\x80\xe2\x94\x80", kNoon);
    EXPECT_EQ(sync(), 1u);
    EXPECT_EQ(calls, 3) << "only the new line is counted";
}

// The first sync() runs on an empty store, so that what comes later is reported as new. The open
// line is counted at 3 bytes and at 23, then once more when its line feed arrives together with
// "next": 1 + 1 + 2 = 4 calls.
TEST_F(CountingRows, TheGrowingLineIsCountedAgainAndIsNotNewTwice) {
    sync();
    receive("abc");
    EXPECT_EQ(sync(), 1u);
    receive(std::string(20, 'y'));
    EXPECT_EQ(sync(), 0u);
    EXPECT_EQ(rows.index.totalRows(), 3u);
    receive("\nnext\n");
    EXPECT_EQ(sync(), 1u);
    EXPECT_EQ(rows.index.totalRows(), expectedRows());
    EXPECT_EQ(calls, 4);
}

TEST_F(CountingRows, ANewLayoutCountsEveryLineAnew) {
    for (int i = 0; i < 5; ++i) receive(std::string(30, 'z') + "\n");
    sync();
    EXPECT_EQ(rows.index.totalRows(), 20u);
    calls = 0;
    sync(kWide);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(rows.index.totalRows(), 10u);
    RowLayout stamped = kWide;
    stamped.timestamps = true;
    calls = 0;
    sync(stamped);
    EXPECT_EQ(calls, 5) << "the stamp column is a new layout";
}

TEST_F(CountingRows, LinesTheRingDropsAreForgottenAndRowsFindTheirLines) {
    sync();
    for (int i = 0; i < 400; ++i) {
        receive(std::string(static_cast<size_t>(i % 6) * 10, 'a') + "\n");  // 1 to 7 rows
        sync();
    }
    ASSERT_GT(store.firstLine(), 0u) << "the ring has dropped lines";
    EXPECT_EQ(calls, 400) << "dropping counts nothing";
    EXPECT_EQ(rows.index.firstEntry(), store.firstLine());
    EXPECT_EQ(rows.index.endEntry(), store.endLine());
    EXPECT_EQ(rows.index.totalRows(), expectedRows());
    // `row` is the number of the line's first row, counted from the oldest line kept. Each line is
    // looked up both ways: its last row must lead to the line, and the line must lead back to its
    // first row.
    uint64_t row = 0;
    for (auto line = store.firstLine(); line < store.endLine(); ++line) {
        const uint64_t lineRows = store.line(line).length / 10 + 1;
        const RowPlace last = rows.index.placeOf(row + lineRows - 1);
        ASSERT_EQ(last.entry, line);
        ASSERT_EQ(last.rowInEntry, lineRows - 1);
        ASSERT_EQ(rows.index.rowOf(line), row);
        row += lineRows;
    }
}

TEST_F(CountingRows, AClearedStoreIsCountedAgain) {
    receive("one\ntwo\n");
    sync();
    // No sync() comes between the clearing and the new bytes, so the index still holds the old
    // lines and syncRows has to notice. "after clear" and its line feed are 12 bytes, 2 rows.
    store.clear();
    receive("after clear\n");
    sync();
    EXPECT_EQ(rows.index.firstEntry(), store.firstLine());
    EXPECT_EQ(rows.index.endEntry(), store.endLine());
    EXPECT_EQ(rows.index.totalRows(), 2u);
}

// Twenty lines of one row each, numbered from 100; five rows in sight.
class Position : public ::testing::Test {
protected:
    // Rows count from 0 at the first line kept, while entries keep their numbers: row 5 is entry
    // 105. Starting at 100 makes a mix-up of the two show. The last top row is 20 - 5 = 15.
    Position() {
        rows.restart(100);
        for (int i = 0; i < 20; ++i) rows.append(1);
    }
    uint64_t top() const { return topRow(position, rows, kSight); }

    static constexpr uint64_t kSight = 5;
    RowIndex rows;
    ViewPosition position;
};

TEST_F(Position, FollowsTheEndWhileLinesArrive) {
    EXPECT_EQ(top(), 15u);
    rows.append(3);
    noteArrived(position, 1);
    EXPECT_TRUE(position.following);
    EXPECT_EQ(top(), 18u);
    EXPECT_EQ(position.newLines, 0u);
}

// The count is of lines, not rows: 1,234 lines of two rows each give 1,234. The line held is entry
// 105, so once 100 to 102 are dropped its row is 5 - 3 = 2.
TEST_F(Position, ScrolledAwayItHoldsItsLineAndCountsWhatArrives) {
    scrollBy(position, rows, -10, kSight);
    ASSERT_FALSE(position.following);
    EXPECT_EQ(top(), 5u);
    for (int i = 0; i < 1234; ++i) {
        rows.append(2);
        noteArrived(position, 1);
    }
    EXPECT_EQ(top(), 5u);
    rows.dropBefore(103);  // the ring drops three lines: the row number moves, the line does not
    EXPECT_EQ(top(), 2u);
    EXPECT_EQ(position.top.entry, 105u);
    EXPECT_EQ(newLinesLabel(position.newLines), "1,234 new lines \xe2\x86\x93");
    rows.dropBefore(110);  // the line held has gone: the view stands at the first row
    EXPECT_EQ(top(), 0u);
}

// A page moves 5 - 1 = 4 rows: up from 15 to 11, then down to 15 again, which is the end, so the
// view follows and the count of 3 goes back to 0.
TEST_F(Position, ScrollingToTheEndFollowsAgain) {
    pageUp(position, rows, kSight);
    EXPECT_FALSE(position.following);
    EXPECT_EQ(top(), 11u) << "a page keeps one row of the one before";
    noteArrived(position, 3);
    pageDown(position, rows, kSight);
    EXPECT_TRUE(position.following);
    EXPECT_EQ(position.newLines, 0u);
    toStart(position, rows, kSight);
    EXPECT_EQ(top(), 0u);
    scrollBy(position, rows, -4, kSight);
    EXPECT_EQ(top(), 0u) << "no row above the first";
    scrollBy(position, rows, 1000, kSight);
    EXPECT_TRUE(position.following);
}

// Two rows fit into a sight of five, so row 0 is the end as well as the start and there is nowhere
// to scroll to.
TEST_F(Position, AHistoryShorterThanTheViewAlwaysFollows) {
    RowIndex few;
    few.restart(0);
    few.append(2);
    pageUp(position, few, kSight);
    toStart(position, few, kSight);
    EXPECT_TRUE(position.following);
    EXPECT_EQ(topRow(position, few, kSight), 0u);
}

TEST_F(Position, AMatchOutOfSightComesIntoViewAThirdDown) {
    toStart(position, rows, kSight);
    bringIntoView(position, rows, RowPlace{102, 0}, kSight);
    EXPECT_EQ(top(), 0u) << "in sight: nothing moves";
    // Entry 110 is row 10; a third of the five rows in sight is 1 in whole numbers, so the top row
    // becomes 9.
    bringIntoView(position, rows, RowPlace{110, 0}, kSight);
    EXPECT_EQ(top(), 9u);
}

TEST(NewLinesLabel, CountsAreGroupedByThousands) {
    EXPECT_EQ(newLinesLabel(1), "1 new line \xe2\x86\x93");
    EXPECT_EQ(newLinesLabel(999), "999 new lines \xe2\x86\x93");
    EXPECT_EQ(newLinesLabel(1234567), "1,234,567 new lines \xe2\x86\x93");
}

// Turning the filter on puts the position aside, entry 7 with nothing new, and the view then moves
// on its own within the filter. Turning it off brings that position back with the 4 lines that
// came meanwhile; the scrolling to row 3 leaves no trace.
TEST(ViewFilter, OffTheViewReturnsToWhereItWasAndHasCountedWhatArrived) {
    RowIndex rows;
    rows.restart(0);
    for (int i = 0; i < 50; ++i) rows.append(1);
    ViewPosition position;
    scrollTo(position, rows, 7, 5);
    ViewFilter filter;
    setFilter(filter, position, true);
    EXPECT_TRUE(position.following) << "the filter starts at its end";
    scrollTo(position, rows, 3, 5);
    noteArrivedBehindFilter(filter, 4);
    setFilter(filter, position, false);
    EXPECT_FALSE(position.following);
    EXPECT_EQ(position.top.entry, 7u);
    EXPECT_EQ(position.newLines, 4u);
}

}  // namespace
