// The full-history view in the window, headless: "Full history" in the menu, Ctrl+F's
// find bar with its keys, its count and its errors, the filter and the way back, the
// new-lines button, and the selection copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/views/full_history.h"
#include "gui/views/view_position.h"
#include "gui/window/capture_controls.h"
#include "history_menu_fixture.h"

namespace {

class FullHistoryWindow : public HistoryMenu {
protected:
    // Connecting first puts the connect marker at the start of the store, which the tests count as
    // a row of its own.
    FullHistoryWindow() { connectLink(); }
    // Numbered lines first..last, "line <n>", received at once.
    void receiveLines(int first, int last) {
        std::string text;
        for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\n";
        receive(text, 0);
    }
    std::string barStatus() {
        // The bar's row: its field, its toggles, and the status last.
        const std::vector<std::string> rows = historyRows();
        // Rows are read without their spaces, so the count "2 of 11" is looked for as "2of11".
        // With nothing drawn the status is empty, and the caller's check fails instead of reading
        // a missing row.
        return rows.empty() ? "" : rows.front();
    }
    ImGuiID findFieldId() const { return gui.historyWindow()->GetID("##FindField"); }
    bool findFieldActive() const { return ImGui::GetActiveID() == findFieldId(); }
};

TEST_F(FullHistoryWindow, FullHistoryShowsTheWholeStoreAndOffThePanelIsAsSpecified) {
    receiveLines(1, 40);
    // The menu entry is a toggle: chosen here it turns the view on, and chosen again below it
    // turns it off.
    choose("Full history");
    EXPECT_TRUE(state.fullHistory.on);
    gui.frames(2);
    std::vector<std::string> rows = historyRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "line40") << "it follows the end";
    EXPECT_EQ(checked(), (std::vector<std::string>{"Full history", "Colours", "Show sent", "DTR", "RTS"}));
    gui.pressWithCtrl(ImGuiKey_Home);
    rows = historyRows();
    EXPECT_EQ(rows.front(), "\xe2\x94\x80\xe2\x94\x80" "connectedtoCOM1at9600\xe2\x94\x80\xe2\x94\x80")
        << "the store has every line since the connect, its marker first";
    EXPECT_EQ(rows[1], "line1");
    choose("Full history");
    gui.frames(2);
    rows = historyRows();
    EXPECT_EQ(rows.back(), "line40") << "the specified panel, at its end";
    // The panel keeps a text of its own that begins with the loaded line, whereas the store begins
    // with the connect marker.
    EXPECT_EQ(std::string(state.historyText).substr(0, kLoadedLine.size()), kLoadedLine);
}

TEST_F(FullHistoryWindow, CtrlFOpensTheBarTypingFindsAndTheKeysStepAndClose) {
    receiveLines(1, 30);
    gui.pressWithCtrl(ImGuiKey_F);
    EXPECT_TRUE(state.fullHistory.on) << "Ctrl+F turns the view on";
    EXPECT_TRUE(state.fullHistory.find.open);
    gui.type("line 2");  // right after the chord, before the field may have the keyboard
    gui.frames(3);
    EXPECT_STREQ(state.fullHistory.find.pattern, "line 2");
    EXPECT_TRUE(findFieldActive());
    // "line 2" and "line 20" to "line 29": the first at or after the view's top (line 7,
    // 24 rows above the end) is line 20, the second.
    EXPECT_NE(barStatus().find("2of11"), std::string::npos) << barStatus();
    gui.pressKey(ImGuiKey_Enter);
    gui.frames(2);
    EXPECT_NE(barStatus().find("3of11"), std::string::npos) << barStatus();
    EXPECT_TRUE(findFieldActive()) << "Enter keeps the field";
    // Shift is held across all three presses, so F3 steps backwards: from match 3 to 2, to 1, and
    // then round to 11.
    gui.keyEvent(ImGuiKey_LeftShift, true);
    for (int i = 0; i < 3; ++i) gui.pressKey(ImGuiKey_F3);
    gui.keyEvent(ImGuiKey_LeftShift, false);
    gui.frames(2);
    EXPECT_NE(barStatus().find("11of11"), std::string::npos) << "before the first comes the last: " << barStatus();
    // Escape closes only the bar; the full-history view it was opened over remains.
    gui.pressKey(ImGuiKey_Escape);
    gui.frames(2);
    EXPECT_FALSE(state.fullHistory.find.open);
    EXPECT_TRUE(state.fullHistory.on) << "the view stays on";
}

TEST_F(FullHistoryWindow, ABadPatternShowsItsErrorAndAGoodOneNoMatches) {
    receiveLines(1, 3);
    gui.pressWithCtrl(ImGuiKey_F);
    // Set before typing, since as plain text "(" would be a valid search and give no error.
    state.fullHistory.find.regex = true;
    gui.type("(");
    gui.frames(3);
    EXPECT_NE(barStatus().find("missing"), std::string::npos) << barStatus();
    // Typed after the "(" already in the field, this makes "(x)", a valid pattern. None of the
    // lines received contains an x.
    gui.type("x)");
    gui.frames(3);
    EXPECT_NE(barStatus().find("nomatches"), std::string::npos) << barStatus();
}

TEST_F(FullHistoryWindow, TheFilterShowsOnlyMatchingLinesAndOffTheViewReturns) {
    receiveLines(1, 200);
    choose("Full history");
    gui.pressWithCtrl(ImGuiKey_Home);
    // One page below the top is neither end of the history, so a view that merely jumped to the
    // start or the end could not pass for one put back where it was.
    gui.pressKey(ImGuiKey_PageDown);
    const std::vector<std::string> before = historyRows();
    gui.pressWithCtrl(ImGuiKey_F);
    gui.type("7");
    state.fullHistory.find.onlyMatching = true;  // as its checkbox sets it
    // Setting the flag is only half of what the checkbox does; this call follows it to make the
    // view act on the change.
    applyFilterToggle(state.fullHistory);
    gui.frames(3);
    std::vector<std::string> rows = historyRows();
    rows.erase(rows.begin());  // the bar
    ASSERT_FALSE(rows.empty());
    for (const std::string& row : rows) EXPECT_NE(row.find('7'), std::string::npos) << row;
    // 197 is the last number up to 200 with a 7 in it.
    EXPECT_EQ(rows.back(), "line197");
    // Only the first of these passes the filter, yet both count as new lines once the filter is
    // gone, hence the 2 expected at the end.
    receive("line 777\nline 8\n", 0);
    EXPECT_EQ(historyRows().back(), "line777") << "new matching lines keep arriving";
    // Closing the bar also ends the filter, so all lines are shown again.
    gui.pressKey(ImGuiKey_Escape);
    gui.frames(2);
    EXPECT_EQ(historyRows().front(), before.front()) << "the view is back where it was";
    EXPECT_EQ(state.fullHistory.position.newLines, 2u) << "and counted the lines that arrived meanwhile";
}

TEST_F(FullHistoryWindow, ScrolledAwayItStaysAndTheButtonSaysHowManyLinesWait) {
    receiveLines(1, 100);
    choose("Full history");
    // Scrolling up leaves the end, so the view stops following and holds its place while lines
    // arrive.
    gui.scroll(insideHistory(), 5.0f);
    gui.frame();  // the wheel comes a frame after the pointer's move
    const std::vector<std::string> held = historyRows();
    receiveLines(101, 1334);
    EXPECT_EQ(historyRows().front(), held.front()) << "lines arrive below";
    const ImGuiID button = gui.historyWindow()->GetID(newLinesLabel(1234).c_str());
    ASSERT_TRUE(gui.drew(button));
    const std::vector<std::string> rows = historyRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "1,234newlines\xe2\x86\x93"), rows.end())
        << "the arrow is drawn, not the font's mark for a missing glyph";
    // The click does two things: it jumps to the newest line and makes the view follow the end
    // again.
    gui.click(button);
    gui.frames(2);
    EXPECT_EQ(historyRows().back(), "line1334");
    EXPECT_TRUE(state.fullHistory.position.following);
}

TEST_F(FullHistoryWindow, ADragSelectsCtrlCCopiesItAndCtrlASelectsAll) {
    receiveLines(1, 5);
    choose("Full history");
    gui.frames(2);
    const ImRect panel = gui.historyWindow()->Rect();
    const float rowHeight = ImGui::GetTextLineHeight();
    const float charWidth = ImGui::CalcTextSize("x").x;
    // All five lines fit: the connect's marker is the first row, line 1 the second.
    gui.moveTo(ImVec2(panel.Min.x + charWidth * 5 + 1, panel.Min.y + rowHeight * 1.5f));
    gui.press();
    gui.moveTo(ImVec2(panel.Min.x + charWidth * 4 + 1, panel.Min.y + rowHeight * 3.5f));
    gui.release();
    gui.pressWithCtrl(ImGuiKey_C);
    EXPECT_EQ(clipboard, "1\nline 2\nline");
    // With everything selected, the copy takes the marker and the last line's end too.
    gui.pressWithCtrl(ImGuiKey_A);
    choose("Copy history");
    EXPECT_EQ(clipboard, "\xe2\x94\x80\xe2\x94\x80 connected to COM1 at 9600 \xe2\x94\x80\xe2\x94\x80\n"
                         "line 1\nline 2\nline 3\nline 4\nline 5\n");
}

TEST_F(FullHistoryWindow, ViewAsHexShowsTheWholeStoreAsTheDumpWithItsOffsets) {
    receiveLines(1, 3000);  // 32 KiB: more than a screenful of rows
    choose("Full history");
    choose("View as hex");
    gui.frames(2);
    std::vector<std::string> rows = historyRows();
    ASSERT_FALSE(rows.empty());
    const uint64_t end = state.historyStore.endOffset();
    char lastOffset[24];
    // The offset of the row that holds the last byte. With 33 bytes it is 32; with 32 it is 16,
    // where dividing the end itself would name an empty row after the last.
    std::snprintf(lastOffset, sizeof lastOffset, "%08llx", static_cast<unsigned long long>((end - 1) / 16 * 16));
    EXPECT_EQ(rows.back().substr(0, 8), lastOffset) << "it follows the end";
    gui.pressWithCtrl(ImGuiKey_Home);
    EXPECT_EQ(historyRows().front().substr(0, 8), "00000000") << "the first byte since the connect is there";
    choose("Copy history");
    // One line for each 16 bytes begun, so 33 bytes make three. The copy covers the whole store,
    // not only the rows on the screen.
    EXPECT_EQ(std::count(clipboard.begin(), clipboard.end(), '\n'), static_cast<long>((end + 15) / 16));
}

}  // namespace

namespace {

class SentInFullHistory : public FullHistoryWindow {
protected:
    // Goes the way a user does: the click gives the input field the keyboard, and Enter sends the
    // line.
    void enterInField(const std::string& text) {
        gui.click(gui.monitorId("##KeyboardInput"));
        gui.type(text);
        gui.pressKey(ImGuiKey_Enter);
        gui.frames(2);
    }
    // Picks out rows by the colour their glyphs are drawn in, since the text alone does not show
    // whether a row is dimmed.
    std::vector<std::string> dimRows() const {
        return gui.glyphRowsDrawnBy(gui.historyWindow(), ImGui::GetColorU32(ImGuiCol_TextDisabled));
    }
};

TEST_F(SentInFullHistory, ATypedLineShowsDimmedAfterItsArrowFoundAsShownAndNeverInThePanel) {
    // This choice of line ending sends a carriage return and a line feed, as the bytes expected
    // below show.
    state.eolIndex = 3;
    receive("hello from the device\n", 0);
    choose("Full history");
    enterInField("hello");
    // The arrow belongs to the view only; the device receives just the typed text and its line
    // ending.
    EXPECT_EQ(sent(), "hello\r\n");
    EXPECT_EQ(historyRows().back(), "\xe2\x86\x92hello");
    EXPECT_EQ(dimRows(), std::vector<std::string>{"\xe2\x86\x92hello"}) << "only the sent line is dimmed";
    gui.pressWithCtrl(ImGuiKey_F);
    // The device's own line also contains "hello" but has no arrow before it, so exactly one match
    // shows that the search sees sent lines as they are drawn.
    gui.type("\xe2\x86\x92 h");
    gui.frames(2);
    EXPECT_NE(barStatus().find("1of1"), std::string::npos) << barStatus();
    gui.pressKey(ImGuiKey_Escape);

    // Turns the echo off for later sends; the line already echoed stays in the view.
    choose("Show sent");
    enterInField("unseen");
    EXPECT_EQ(historyRows().back(), "\xe2\x86\x92hello") << "with Show sent off, a send is not echoed";
    choose("Full history");
    gui.frames(2);
    for (const std::string& row : historyRows()) EXPECT_EQ(row.find("hello\xe2"), std::string::npos) << row;
    // The panel's text is searched directly, so a sent line is caught even when it is outside the
    // rows drawn.
    EXPECT_EQ(std::string(state.historyText).find("unseen"), std::string::npos);
    EXPECT_EQ(std::string(state.historyText).find("\xe2\x86\x92"), std::string::npos) << "the panel holds what came";
}

}  // namespace
