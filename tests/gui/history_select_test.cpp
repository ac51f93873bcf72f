// The full-history view's selection, what Copy copies, and the find bar's decisions,
// without a window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/views/find_bar.h"
#include "gui/views/history_copy.h"
#include "gui/views/text_selection.h"
#include "gui/views/shown_line.h"
#include "history/history_store.h"
#include "history/markers.h"
#include "serial/link/arrival_time.h"

namespace {

TEST(TextSelection, DragShiftClickAndWhatEachLineHasSelected) {
    TextSelection selection;
    // A press puts anchor and cursor on the same point; a drag then moves the cursor alone.
    pressAt(selection, TextPoint{5, 3}, false);
    EXPECT_FALSE(hasSelection(selection)) << "a press alone selects nothing";
    dragTo(selection, TextPoint{7, 2});
    releaseDrag(selection);
    dragTo(selection, TextPoint{9, 9});
    EXPECT_EQ(selection.cursor, (TextPoint{7, 2})) << "no drag after the release";
    pressAt(selection, TextPoint{4, 1}, true);  // extends backwards from the same anchor
    // The cursor now lies before the anchor, {4, 1} against {5, 3}, so begin and end are the two
    // in order and not simply anchor and cursor.
    EXPECT_EQ(selectionBegin(selection), (TextPoint{4, 1}));
    EXPECT_EQ(selectionEnd(selection), (TextPoint{5, 3}));
    struct Case {
        uint64_t line;
        uint64_t from;
        uint64_t to;
    };
    // Line 4 from column 1 to past its end (its line break), line 5 up to column 3.
    for (const Case& c : std::vector<Case>{{3, 0, 0}, {4, 1, 11}, {5, 0, 3}, {6, 0, 0}}) {
        const ColumnRange range = selectedColumns(selection, c.line, 10);
        EXPECT_EQ(range.from, c.from) << "line " << c.line;
        EXPECT_EQ(range.to, c.to) << "line " << c.line;
    }
    pressAt(selection, TextPoint{8, 0}, false);
    EXPECT_FALSE(hasSelection(selection)) << "a plain press starts again";
}

TEST(TextSelection, ADoubleClickTakesTheWordUnderIt) {
    const std::string text = "temp=21.5C  [ok] \xc3\xa9t\xc3\xa9";
    struct Case {
        uint64_t column;
        std::string word;
    };
    // Columns are byte offsets: the last word covers 17 to 21, and a click on its 't' at 19 takes
    // the two-byte letters on both sides whole. A dot ends the word "21", '=' stands alone, a
    // space gives nothing, and a column past the end takes the last word.
    for (const Case& c : std::vector<Case>{
             {0, "temp"}, {3, "temp"}, {4, "="}, {5, "21"}, {11, ""}, {12, "["}, {14, "ok"}, {19, "\xc3\xa9t\xc3\xa9"}, {99, "\xc3\xa9t\xc3\xa9"}}) {
        TextSelection selection;
        selectWord(selection, 2, text, c.column);
        const std::string got = hasSelection(selection)
                                    ? text.substr(selection.anchor.column, selection.cursor.column - selection.anchor.column)
                                    : "";
        EXPECT_EQ(got, c.word) << "column " << c.column;
    }
}

const history::Time kNoon = history::Time{} + std::chrono::hours(12);

TEST(HistoryCopy, NothingSelectedCopiesTheWholeStoreWithMarkersMarked) {
    history::HistoryStore store;
    const std::string marker = history::markerText(history::MarkerKind::Connected, "/dev/ttyUSB0", 115200);
    store.appendMarker(history::MarkerKind::Connected, marker, kNoon);
    // The length 18 is given because the text has a zero byte. Copying drops that byte and the
    // carriage return and puts '?' for the byte that is no UTF-8. "op" and "en" make one line,
    // stamped with the time of its first chunk.
    store.appendReceived(std::string("a\0b\r\nbad \xff byte\nop", 18), kNoon);
    store.appendReceived("en", kNoon + std::chrono::seconds(1));
    const std::string all = marker + "\nab\nbad ? byte\nopen";
    EXPECT_EQ(copiedText(store, TextSelection(), false), all);
    TextSelection selection;
    // The end is column 4 of the last line, the length of "open".
    selectAll(selection, TextPoint{store.firstLine(), 0}, TextPoint{store.endLine() - 1, 4});
    EXPECT_EQ(copiedText(store, selection, false), all) << "Ctrl+A copies the same";
    EXPECT_EQ(copiedText(store, TextSelection(), true),
              serial::arrivalStamp(kNoon) + marker + "\n" + serial::arrivalStamp(kNoon) + "ab\n" + serial::arrivalStamp(kNoon) + "bad ? byte\n" +
                  serial::arrivalStamp(kNoon) + "open")
        << "markers have their times too";
}

TEST(HistoryCopy, ASelectionCopiesItsPartsAndStampsTheLinesItStarts) {
    history::HistoryStore store;
    store.appendReceived("first line\n", kNoon);
    store.appendReceived("second line\r\n", kNoon + std::chrono::seconds(1));
    store.appendReceived("third line\n", kNoon + std::chrono::seconds(2));
    const auto first = store.firstLine();
    TextSelection selection;
    // From column 6 of "first line" to column 5 of "third line". The first line is not selected
    // from its start, so its part gets no stamp; the third gets one although it is cut at its end.
    pressAt(selection, TextPoint{first, 6}, false);
    dragTo(selection, TextPoint{first + 2, 5});
    EXPECT_EQ(copiedText(store, selection, false), "line\nsecond line\nthird");
    const std::string stamped = copiedText(store, selection, true);
    EXPECT_EQ(stamped, "line\n" + serial::arrivalStamp(kNoon + std::chrono::seconds(1)) + "second line\n" +
                           serial::arrivalStamp(kNoon + std::chrono::seconds(2)) + "third");
}

TEST(ShownLine, ColumnsStayTheBytesColumns) {
    history::HistoryStore store;
    store.appendReceived(std::string("a\0b\x1b[1m\xff\xc3\xa9\tz\r\n", 14), kNoon);
    // The zero byte and the escape byte become a space each here and are not dropped: with a byte
    // left out, a column on screen would no longer be the byte's offset in the line. 14 bytes less
    // the 2 of the line break make 12.
    const std::string shown = shownLineText(store, store.firstLine());
    EXPECT_EQ(shown, "a b [1m?\xc3\xa9\tz");
    EXPECT_EQ(shown.size(), store.line(store.firstLine()).length - 2);
}

TEST(FindBar, KeysAskForTheNextThePreviousOrTheClose) {
    struct Case {
        bool enter, f3, escape, shift;
        FindKey key;
    };
    // Shift turns the direction round for both keys and asks for nothing by itself.
    for (const Case& c : std::vector<Case>{{true, false, false, false, FindKey::Next},
                                           {false, true, false, false, FindKey::Next},
                                           {true, false, false, true, FindKey::Previous},
                                           {false, true, false, true, FindKey::Previous},
                                           {false, false, true, false, FindKey::Close},
                                           {false, false, false, true, FindKey::None}}) {
        EXPECT_EQ(findKey(c.enter, c.f3, c.escape, c.shift), c.key);
    }
}

// The pattern is written once the bar is open, and findRestarted() comes last, so that the bar is
// left waiting for its first match. snprintf cuts a pattern too long for the buffer.
FindBar barFor(const char* pattern) {
    FindBar bar;
    openFindBar(bar);
    std::snprintf(bar.pattern, sizeof bar.pattern, "%s", pattern);
    findRestarted(bar);
    return bar;
}

// A MatchCount holds the total, the current match (0 for none) and whether the search has
// finished; the flag before it says whether a match from the top down is known. The choice waits
// until that flag is set or the search is over.
TEST(FindBar, TheFirstMatchFromTheTopIsChosenOnceItIsSureToBeTheOne) {
    FindBar bar = barFor("err");
    EXPECT_FALSE(chooseFirstNow(bar, false, MatchCount{3, 0, false})) << "one below the top may still be found";
    EXPECT_TRUE(chooseFirstNow(bar, true, MatchCount{3, 0, false}));
    EXPECT_TRUE(chooseFirstNow(bar, false, MatchCount{3, 0, true})) << "none below the top: round to the first";
    EXPECT_FALSE(chooseFirstNow(bar, false, MatchCount{0, 0, true}));
    noteCurrentChosen(bar);
    EXPECT_TRUE(bar.seekCurrent);
    EXPECT_FALSE(chooseFirstNow(bar, true, MatchCount{3, 1, true})) << "chosen once";
    EXPECT_FALSE(chooseFirstNow(barFor(""), true, MatchCount{3, 0, true}));
}

TEST(FindBar, WhatTheBarSays) {
    struct Case {
        const char* pattern;
        std::string error;
        MatchCount matches;
        std::string status;
    };
    // An empty pattern says nothing even with 4 matches counted, and an error comes before the
    // count. While the search runs, an ellipsis stands alone or follows the numbers; "no matches"
    // waits for the end of the search.
    for (const Case& c : std::vector<Case>{
             {"", "", MatchCount{4, 1, true}, ""},
             {"(", "missing ): (", MatchCount{}, "missing ): ("},
             {"x", "", MatchCount{0, 0, true}, "no matches"},
             {"x", "", MatchCount{0, 0, false}, "\xe2\x80\xa6"},
             {"x", "", MatchCount{17, 3, true}, "3 of 17"},
             {"x", "", MatchCount{17, 3, false}, "3 of 17\xe2\x80\xa6"},
             {"x", "", MatchCount{50000, 12345, true}, "12,345 of 50,000"},
             {"x", "", MatchCount{1, 0, true}, "1 match"},
             {"x", "", MatchCount{17, 0, true}, "17 matches"},
         }) {
        EXPECT_EQ(findStatus(barFor(c.pattern), c.error, c.matches), c.status) << c.pattern;
    }
    FindBar bar = barFor("x");
    bar.onlyMatching = true;
    closeFindBar(bar);
    EXPECT_FALSE(bar.open);
    EXPECT_FALSE(bar.onlyMatching) << "the filter ends with the bar";
}

}  // namespace
