// The full-history view's selection, what Copy copies, and the find bar's decisions,
// without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/views/find_bar.h"
#include "gui/views/history_copy.h"
#include "gui/views/text_selection.h"
#include "table_lines.h"

namespace {

TEST(TextSelection, DragShiftClickAndWhatEachLineHasSelected) {
    TextSelection selection;
    pressAt(selection, TextPoint{5, 3}, false);
    EXPECT_FALSE(hasSelection(selection)) << "a press alone selects nothing";
    dragTo(selection, TextPoint{7, 2});
    releaseDrag(selection);
    dragTo(selection, TextPoint{9, 9});
    EXPECT_EQ(selection.cursor, (TextPoint{7, 2})) << "no drag after the release";
    pressAt(selection, TextPoint{4, 1}, true);  // extends backwards from the same anchor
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

TEST(HistoryCopy, NothingSelectedCopiesTheWholeStoreWithMarkersMarked) {
    TableLines lines;
    lines.add("connected to /dev/ttyUSB0 at 115200", true, LineKind::Marker);
    lines.add(std::string("a\0b\r", 4));
    lines.add("bad \xff byte");
    lines.add("open", false);
    const std::string all = "\xe2\x94\x80\xe2\x94\x80 connected to /dev/ttyUSB0 at 115200 \xe2\x94\x80\xe2\x94\x80\n"
                            "ab\nbad ? byte\nopen";
    EXPECT_EQ(copiedText(lines, TextSelection(), false), all);
    TextSelection selection;
    selectAll(selection, TextPoint{0, 0}, TextPoint{3, 4});
    EXPECT_EQ(copiedText(lines, selection, false), all) << "Ctrl+A copies the same";
}

TEST(HistoryCopy, ASelectionCopiesItsPartsAndStampsTheLinesItStarts) {
    TableLines lines;
    lines.add("first line");
    lines.add("second line");
    lines.add("third line");
    TextSelection selection;
    pressAt(selection, TextPoint{0, 6}, false);
    dragTo(selection, TextPoint{2, 5});
    EXPECT_EQ(copiedText(lines, selection, false), "line\nsecond line\nthird");
    const std::string stamped = copiedText(lines, selection, true);
    const std::string stamp1 = serial::arrivalStamp(lines.arrival(1));
    const std::string stamp2 = serial::arrivalStamp(lines.arrival(2));
    EXPECT_EQ(stamped, "line\n" + stamp1 + "second line\n" + stamp2 + "third");
}

TEST(FindBar, KeysAskForTheNextThePreviousOrTheClose) {
    struct Case {
        bool enter, f3, escape, shift;
        FindKey key;
    };
    for (const Case& c : std::vector<Case>{{true, false, false, false, FindKey::Next},
                                           {false, true, false, false, FindKey::Next},
                                           {true, false, false, true, FindKey::Previous},
                                           {false, true, false, true, FindKey::Previous},
                                           {false, false, true, false, FindKey::Close},
                                           {false, false, false, true, FindKey::None}}) {
        EXPECT_EQ(findKey(c.enter, c.f3, c.escape, c.shift), c.key);
    }
}

FindBar barFor(const char* pattern) {
    FindBar bar;
    openFindBar(bar);
    std::snprintf(bar.pattern, sizeof bar.pattern, "%s", pattern);
    findRestarted(bar);
    return bar;
}

TEST(FindBar, TypingMakesTheFirstMatchFromTheTopCurrentAndStepsGoRound) {
    FindBar bar = barFor("err");
    const MatchRange none{0, 0, false};
    keepCurrent(bar, none, false, 0);
    EXPECT_FALSE(bar.hasCurrent) << "still searching";
    EXPECT_EQ(findStatus(bar, "", none), "\xe2\x80\xa6");
    const MatchRange matches{10, 27, true};
    keepCurrent(bar, matches, true, 12);
    EXPECT_TRUE(bar.seekCurrent);
    EXPECT_EQ(findStatus(bar, "", matches), "3 of 17");
    stepMatch(bar, matches, false);
    stepMatch(bar, matches, false);
    stepMatch(bar, matches, false);
    EXPECT_EQ(findStatus(bar, "", matches), "17 of 17") << "before the first comes the last";
    stepMatch(bar, matches, true);
    EXPECT_EQ(findStatus(bar, "", matches), "1 of 17");
    keepCurrent(bar, MatchRange{11, 40, true}, false, 0);  // the ring dropped the current one
    EXPECT_EQ(bar.current, 11u);
    EXPECT_EQ(findStatus(bar, "", MatchRange{11, 40, true}), "1 of 29");
}

TEST(FindBar, WithNoMatchBelowTheTopTheFirstBecomesCurrent) {
    FindBar bar = barFor("x");
    keepCurrent(bar, MatchRange{0, 3, false}, false, 0);
    EXPECT_FALSE(bar.hasCurrent) << "one below the top may still be found";
    keepCurrent(bar, MatchRange{0, 3, true}, false, 0);
    EXPECT_EQ(bar.current, 0u);
}

TEST(FindBar, WhatTheBarSays) {
    FindBar empty = barFor("");
    EXPECT_EQ(findStatus(empty, "", MatchRange{0, 4, true}), "");
    FindBar bar = barFor("(");
    EXPECT_EQ(findStatus(bar, "missing ): (", MatchRange{}), "missing ): (");
    EXPECT_EQ(findStatus(bar, "", MatchRange{5, 5, true}), "no matches");
    FindBar many = barFor("x");
    keepCurrent(many, MatchRange{0, 50000, true}, true, 12344);
    EXPECT_EQ(findStatus(many, "", MatchRange{0, 50000, true}), "12,345 of 50,000");
    closeFindBar(many);
    EXPECT_FALSE(many.open);
    EXPECT_FALSE(many.onlyMatching);
}

}  // namespace
