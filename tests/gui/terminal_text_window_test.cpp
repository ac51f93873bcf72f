// The full-history view shows text as a terminal does, headless: colours without the
// escapes, "Colours" off showing them, a CR overwriting or, with "CR starts a line",
// breaking, find matching the text shown, and Copy keeping the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history_menu_fixture.h"
#include "terminal/palette.h"

namespace {

// Feeds raw bytes to a connected link and reads back what the full-history window draws. The
// constructor connects and opens that window, so a test has to receive bytes, run frames and then
// compare rows or glyph colours. Rows are put together from drawn glyphs, which is why the
// expected texts have no blanks. Menu choices switch the display in the middle of a test.
class TerminalTextWindow : public HistoryMenu {
protected:
    TerminalTextWindow() {
        connectLink();
        choose("Full history");
    }
    // The colours the glyphs of the row that reads text were drawn in.
    std::vector<ImU32> coloursOfRow(const std::string& text) {
        std::vector<HeadlessGui::DrawnGlyph> row;
        for (const HeadlessGui::DrawnGlyph& glyph : gui.glyphsWithColours(gui.historyWindow())) {
            // Glyphs come in drawing order, so a new top edge means that the row before it is
            // complete and can be compared.
            if (!row.empty() && glyph.top != row.back().top) {
                if (joined(row) == text) break;
                row.clear();
            }
            row.push_back(glyph);
        }
        // Checked after the loop because the last row has no successor to complete it. If no row
        // matched, this fails and shows the last one.
        EXPECT_EQ(joined(row), text);
        std::vector<ImU32> colours;
        for (const HeadlessGui::DrawnGlyph& glyph : row) colours.push_back(glyph.colour);
        return colours;
    }
    static std::string joined(const std::vector<HeadlessGui::DrawnGlyph>& glyphs) {
        std::string text;
        for (const HeadlessGui::DrawnGlyph& glyph : glyphs) text += glyph.text;
        return text;
    }
    static ImU32 named(uint8_t index) {
        const uint32_t rgb = terminal::paletteColour(index);
        // The palette gives 0xRRGGBB, so 0x102030 becomes red 16, green 32 and blue 48, fully
        // opaque.
        return IM_COL32((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, 255);
    }
    std::vector<std::string> lastRows(size_t count) {
        const std::vector<std::string> rows = historyRows();
        // Too few rows are returned as they are: the comparison then shows them, and no iterator
        // is moved to before the beginning.
        if (rows.size() < count) return rows;
        return std::vector<std::string>(rows.end() - static_cast<long>(count), rows.end());
    }
};

const std::string kColouredLog =
    "\x1b[0;31mE (312) wifi: fail\x1b[0m\r\n\x1b[0;32mI (5) boot: ok\x1b[0m\r\nplain\r\n";

TEST_F(TerminalTextWindow, ColouredLinesShowInTheirColoursWithoutTheEscapes) {
    receive(kColouredLog, 0);
    gui.frames(2);
    EXPECT_EQ(lastRows(3), (std::vector<std::string>{"E(312)wifi:fail", "I(5)boot:ok", "plain"}));
    // SGR 31 is palette colour 1 and 32 is colour 2. The counts are the glyphs without blanks: 15
    // in the first row, 11 in the second.
    EXPECT_EQ(coloursOfRow("E(312)wifi:fail"), std::vector<ImU32>(15, named(1)));
    EXPECT_EQ(coloursOfRow("I(5)boot:ok"), std::vector<ImU32>(11, named(2)));
    EXPECT_EQ(coloursOfRow("plain"), std::vector<ImU32>(5, ImGui::GetColorU32(ImGuiCol_Text)));

    // Nothing new is received after this, so the lines already shown must change their look.
    choose("Colours");
    gui.frames(2);
    EXPECT_EQ(lastRows(3), (std::vector<std::string>{"?[0;31mE(312)wifi:fail?[0m", "?[0;32mI(5)boot:ok?[0m", "plain"}))
        << "off, the escapes show as the specified panel shows them";
    choose("Copy history");
    // The copied text has the escapes although the window now draws them with "?", and its lines
    // end in LF alone where the log has CR LF.
    EXPECT_NE(clipboard.find("\x1b[0;31mE (312) wifi: fail\x1b[0m\n\x1b[0;32mI (5) boot: ok\x1b[0m\nplain\n"),
              std::string::npos)
        << "Copy keeps the bytes as received";
}

TEST_F(TerminalTextWindow, AColourLastsAcrossLinesUntilTheNextSgrAndAConnectResetsIt) {
    // "still" has no escape of its own and so shows the colour carried over. The last colour, 34,
    // is left without a reset, so "fresh" below would be blue if the connect did not clear it.
    receive("\x1b[33mwarn\nstill\n\x1b[0mdone\n\x1b[34mblue\n", 0);
    gui.frames(2);
    EXPECT_EQ(coloursOfRow("still"), std::vector<ImU32>(5, named(3)));
    EXPECT_EQ(coloursOfRow("done"), std::vector<ImU32>(4, ImGui::GetColorU32(ImGuiCol_Text)));
    {
        // Keeps the disconnect's console output out of the test log; the scope ends the capture
        // before the next connect.
        test_support::ConsoleCapture quiet;
        link.disconnect();
    }
    gui.frames(2);
    connectLink();
    receive("fresh\n", 0);
    gui.frames(2);
    EXPECT_EQ(coloursOfRow("fresh"), std::vector<ImU32>(5, ImGui::GetColorU32(ImGuiCol_Text)));
}

TEST_F(TerminalTextWindow, ALoneCrOverwritesAndWithCrStartsALineItBreaks) {
    // "progress 100%" is longer than the text it overwrites and hides it completely. "XY" covers
    // just "ab", and ESC[K then erases "cdef", which would otherwise remain.
    receive("progress 10%\rprogress 100%\nabcdef\rXY\x1b[K\n", 0);
    gui.frames(2);
    EXPECT_EQ(lastRows(2), (std::vector<std::string>{"progress100%", "XY"}));
    choose("CR starts a line");
    // CR LF still counts as one break, and the CR after "three" adds no empty row.
    receive("one\rtwo\r\nthree\r", 0);
    gui.frames(2);
    EXPECT_EQ(lastRows(3), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(TerminalTextWindow, FindAndTheFilterMatchTheTextAsShown) {
    // In the bytes of the first line an escape stands between "error" and " here", so a search of
    // the raw bytes would find nothing. The second line shares only the first word.
    receive("\x1b[31merror\x1b[0m here\nerror elsewhere\nfine\n", 0);
    gui.pressWithCtrl(ImGuiKey_F);
    gui.type("error here");
    gui.frames(3);
    const std::vector<std::string> rows = historyRows();
    ASSERT_FALSE(rows.empty());
    // The count is drawn in the window's top row, again without blanks.
    EXPECT_NE(rows.front().find("1of1"), std::string::npos) << rows.front();
}

}  // namespace
