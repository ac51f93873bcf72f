// The history menu's timestamps and log, headless: the times the reader took shown before
// each line in the text and the hex view and in the copy, and "Start logging" and "Stop
// logging" in a documents folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "history_menu_fixture.h"
#include "in_home.h"
#include "temp_dir.h"
#include "time_zone.h"

namespace {

using namespace std::string_literals;

TEST_F(HistoryMenu, ShowTimestampsPutsEachLinesArrivalBeforeItInTheViewAndTheCopy) {
    test_support::InTimeZone zone("UTC0");
    connectLink();
    // The second line arrives in two parts, "sec" at 1234 ms and "ond" at 61005 ms. It keeps the
    // time of the first, 12:00:01.234, while "third" gets 12:01:01.005.
    receive("first\nsec", 1234);
    receive("ond\nthird\n", 61005);
    // Blanks draw no glyphs, so rows read from the window have none; the clipboard text further
    // down keeps them.
    EXPECT_EQ(historyRows(), (std::vector<std::string>{"Serialmonitorloadedcorrectly.", "first", "second", "third"}));

    choose("Show timestamps");
    EXPECT_TRUE(state.showTimestamps);
    gui.frame();
    EXPECT_EQ(historyRows(), (std::vector<std::string>{"Serialmonitorloadedcorrectly.", "12:00:01.234first",
                                                       "12:00:01.234second", "12:01:01.005third"}));
    choose("Copy history");
    EXPECT_EQ(clipboard, kLoadedLine + "12:00:01.234 first\n12:00:01.234 second\n12:01:01.005 third\n");
    // The times are added for the view and the copy only; the history text is the same with the
    // setting on.
    EXPECT_EQ(std::string(state.historyText), kLoadedLine + "first\nsecond\nthird\n") << "the text as it was";
    EXPECT_EQ(checked(), (std::vector<std::string>{"Show timestamps", "Colours", "Show sent", "DTR", "RTS"}));

    // Choosing the item again turns it off, and the rows lose their times.
    choose("Show timestamps");
    gui.frame();
    EXPECT_EQ(historyRows()[1], "first");
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(HistoryMenu, InTheFullHistoryViewEachLineStandsAfterItsArrival) {
    test_support::InTimeZone zone("UTC0");
    connectLink();
    choose("Full history");
    receive("first\nsec", 1234);
    receive("ond\n", 61005);
    choose("Show timestamps");
    gui.frames(2);
    const std::vector<std::string> rows = historyRows();
    // Stops the test when there are fewer than two rows, since size() - 2 would wrap round below.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], "12:00:01.234first");
    EXPECT_EQ(rows.back(), "12:00:01.234second") << "a line has the time of its first byte";
}

TEST_F(HistoryMenu, InTheHexViewEachRowStartsWithItsFirstBytesArrival) {
    test_support::InTimeZone zone("UTC0");
    connectLink();
    receive("Hello\0\x01\xff\n"s, 5);
    // The first 9 bytes leave room for 7 of these in row 0, so row 1 starts with the digit 7
    // (0x37) at offset 0x10. It carries this arrival, 7 ms, while row 0 carries the 5 ms of its
    // first byte.
    receive("0123456789abcdefXY", 7);
    choose("View as hex");
    choose("Show timestamps");
    gui.frame();
    EXPECT_EQ(historyRows()[0].substr(0, 12), "12:00:00.005");
    EXPECT_EQ(historyRows()[1], "12:00:00.007000000103738396162636465665859789abcdefXY");
    choose("Copy history");
    EXPECT_EQ(clipboard.substr(0, 13), "12:00:00.005 ");
    EXPECT_EQ(checked(), (std::vector<std::string>{"Show timestamps", "View as hex", "Colours", "Show sent", "DTR", "RTS"}));
}

std::string fileText(const std::filesystem::path& path) {
    // Binary, so that line ends are compared as they stand in the file on Windows too.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(HistoryMenu, StartLoggingLogsToTheDocumentsFolderAndTheItemThenStopsIt) {
    test_support::InTimeZone zone("UTC0");
    test_support::TempDir home;
    test_support::InHome inHome(home.path());
    connectLink();
    receive("before the log\n", 1);
    // ImGui takes an item's ID from the ### on, so this label finds the item both as "Start
    // logging" and as "Stop logging".
    choose("###Logging");
    ASSERT_TRUE(link.logging());
    const std::filesystem::path path = link.logPath();
    EXPECT_EQ(path.parent_path(), std::filesystem::path(home.path()) / "Documents" / "Serial Monitor");
    const std::string name = path.filename().string();
    // Only the length of the date and time is checked, as their value is not known here: 19
    // characters, then the port's name from position 19 on.
    EXPECT_EQ(name.size(), std::string("yyyy-mm-dd_hh-mm-ss_COM1.log").size()) << name;
    EXPECT_EQ(name.substr(19), "_COM1.log");
    EXPECT_EQ(console.out(), "Logging received bytes to " + path.string() + "\n");

    ImGuiWindow* menu = openMenu();
    EXPECT_EQ(gui.glyphsDrawnBy(menu), "CopyhistorySavehistoryStoplogging(" + name +
                                           ")FullhistoryShowtimestampsViewashexColoursCRstartsalineShowsentPlotLinesettingsDTRRTSResetdevice");
    gui.rightClickAt(ImVec2(2, 2));

    // Received with timestamps off, so these bytes reach the log as they are, NUL included; the
    // next line, received with them on, gets its time in front. What came before the start is not
    // in the file.
    receive("a\0b\n"s, 2);
    choose("Show timestamps");
    receive("stamped\n", 3);
    // Drops the line printed at the start, so that the check below sees the stop line alone.
    console.clear();
    choose("###Logging");
    EXPECT_FALSE(link.logging());
    EXPECT_EQ(console.out(), "Stopped logging to " + path.string() + "\n");
    EXPECT_EQ(fileText(path), "a\0b\n12:00:00.003 stamped\n"s);
    ImGuiWindow* closed = openMenu();
    EXPECT_NE(gui.glyphsDrawnBy(closed).find("Startlogging"), std::string::npos);
}

TEST_F(HistoryMenu, ALogThatCannotStartGivesOneLine) {
    test_support::TempDir home;
    // A plain file in the folder's place makes creating the log's folder fail. The temporary
    // stream closes at the end of the statement, so the file is there before logging is tried.
    std::ofstream(home.path() + "/Documents") << "a file, not a folder";
    // Declared after the temporary folder and so destroyed before it.
    test_support::InHome inHome(home.path());
    choose("###Logging");
    EXPECT_FALSE(link.logging());
    EXPECT_EQ(console.out(), "");
    const std::string err = console.err();
    // rfind from position 0 matches only at the start of the text. The rest of the name is left
    // open because it holds the time.
    EXPECT_EQ(err.rfind("Logging to " + home.path() + "/Documents/Serial Monitor/", 0), 0u) << err;
    // No link is connected in this test, and the name ends in "port" where the connected one above
    // has COM1.
    EXPECT_NE(err.find("_port.log could not start: cannot make the folder "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

}  // namespace
