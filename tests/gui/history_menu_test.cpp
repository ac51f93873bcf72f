// The history panel's context menu, headless: a right click in the panel opens it at the
// pointer; its items in their order with their checks, and what each does: copying what
// the panel shows, the hex view, DTR, RTS and the reset. (Timestamps and the log, which
// need a time zone and a home folder of the test's own: history_capture_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gui/window/capture_controls.h"
#include "gui/views/hex_dump.h"
#include "history_menu_fixture.h"

namespace {

using namespace std::string_literals;
using serial::FakeSerialPlatform;

// The longest history, with what a device may send: control bytes, a carriage return, '%'
// and bytes that are no UTF-8.
std::string fullHistory() {
    // The space after \xfe ends that escape: a hex escape takes in as many hex digits as follow,
    // and "caf" would be three more. The literal is 32 bytes, so the filler below starts with 'g'
    // (32 % 26 is 6) and runs on until there are 1,023 bytes.
    std::string text = "T=1\rT=2\r%s %n 100%\x01\x1b[0m\xff\xfe caf\xc3\xa9\n";
    while (text.size() < 1023) text += static_cast<char>('a' + text.size() % 26);
    return text;
}

TEST_F(HistoryMenu, CopyHistoryPutsEveryByteOfTheHistoryOnTheClipboard) {
    const std::string history = fullHistory();
    // The text goes straight into the state, past the receive step. It has no zero byte, so
    // c_str() yields all 1,023 bytes; the one more that is copied is the terminator, which
    // historyLength leaves out.
    std::memcpy(state.historyText, history.c_str(), history.size() + 1);
    state.historyLength = history.size();
    gui.frame();

    // High in the panel, where the whole menu fits below the pointer.
    const ImRect panel = gui.historyWindow()->Rect();
    const ImVec2 pointer(panel.GetCenter().x, panel.Min.y + 40);
    gui.rightClickAt(pointer);
    ImGuiWindow* menu = gui.topPopup();
    ASSERT_NE(menu, nullptr);
    // At the pointer: Dear ImGui puts a menu's corner a pixel off it.
    EXPECT_NEAR(menu->Pos.x, pointer.x, 2);
    EXPECT_NEAR(menu->Pos.y, pointer.y, 2);
    EXPECT_EQ(gui.glyphsDrawnBy(menu).rfind("Copyhistory", 0), 0u) << "the first entry";

    gui.click(menu->GetID("Copy history"));
    EXPECT_EQ(gui.topPopup(), nullptr);
    const std::string copied = ImGui::GetClipboardText();
    // The clipboard is read as a C string, so a copy cut short at a control byte, or one with '%'
    // taken as a format, would show in the length first.
    EXPECT_EQ(copied.size(), 1023u);
    EXPECT_EQ(copied, history);
    EXPECT_EQ(std::string(state.historyText), history) << "the history stays as it was";
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(HistoryMenu, OpensOnlyOnARightClickInTheHistory) {
    gui.clickAt(insideHistory());
    EXPECT_EQ(gui.topPopup(), nullptr);
    for (const char* widget : {"Clear", "Refresh List"}) {
        gui.rightClickAt(gui.pointOn(gui.monitorId(widget)));
        EXPECT_EQ(gui.topPopup(), nullptr) << widget;
    }
    gui.rightClickAt(gui.pointOn(gui.monitorId("##KeyboardInput")));
    ASSERT_NE(gui.topPopup(), nullptr);
    EXPECT_EQ(gui.glyphsDrawnBy(gui.topPopup()), "SendashexSendfile...") << "the field's own menu";
    // A right click in the window's corner takes the field's menu away first, so that the popup
    // looked for next is the one the history opened.
    gui.rightClickAt(ImVec2(2, 2));
    gui.rightClickAt(insideHistory());
    EXPECT_NE(gui.topPopup(), nullptr);
    EXPECT_STREQ(ImGui::GetClipboardText(), "before");
}

TEST_F(HistoryMenu, ListsItsItemsInOrderWithShowSentDtrAndRtsCheckedAndASeparatorBetweenItsGroups) {
    ImGuiWindow* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(gui.glyphsDrawnBy(menu),
              "CopyhistorySavehistoryStartloggingFullhistoryShowtimestampsViewashexColoursCRstartsalineShowsentPlotLinesettingsDTRRTSResetdevice");
    std::vector<float> tops;
    // kHistoryMenuItems leaves the submenu out, so a copy of it gets the submenu at index 10,
    // after the ten items 0 to 9 that end with "Plot".
    std::vector<std::string> inOrder = kHistoryMenuItems;
    // A submenu, whose arrow is no check mark, between the views and the modem lines.
    inOrder.insert(inOrder.begin() + 10, "Line settings");
    for (const std::string& label : inOrder) {
        const auto item = gui.items().find(menu->GetID(label.c_str()));
        ASSERT_NE(item, gui.items().end()) << label;
        tops.push_back(item->second.Min.y);
    }
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(menu_marks::checkedItems(gui, menu, kHistoryMenuItems), (std::vector<std::string>{"Colours", "Show sent", "DTR", "RTS"}));
    // Inside the menu's border (drawn in the same colour) separators lie between the
    // log's item and "Full history", and between "Plot" and "Line settings", and nowhere else.
    const ImRect logging = gui.items().at(menu->GetID("###Logging"));
    const ImRect fullHistory = gui.items().at(menu->GetID("Full history"));
    const ImRect plot = gui.items().at(menu->GetID("Plot"));
    const ImRect line = gui.items().at(menu->GetID("Line settings"));
    size_t keepGap = 0;
    size_t showGap = 0;
    for (const ImVec2& point : menu_marks::shapesIn(menu, ImGuiCol_Separator, false)) {
        // The border's points lie at the menu's edges: those within 4 pixels of its top or bottom
        // are passed over, and what is left has to fall into one of the two gaps, each widened by
        // a pixel.
        if (point.y < menu->Pos.y + 4 || point.y > menu->Pos.y + menu->Size.y - 4) continue;
        const bool inKeepGap = point.y >= logging.Max.y - 1 && point.y <= fullHistory.Min.y + 1;
        const bool inShowGap = point.y >= plot.Max.y - 1 && point.y <= line.Min.y + 1;
        EXPECT_TRUE(inKeepGap || inShowGap) << point.y;
        keepGap += inKeepGap ? 1 : 0;
        showGap += inShowGap ? 1 : 0;
    }
    // Without these two checks a menu that drew no separator at all would pass, as the loop would
    // find nothing to object to.
    EXPECT_GT(keepGap, 0u);
    EXPECT_GT(showGap, 0u);
    EXPECT_EQ(console.out() + console.err(), "");
}

// Two chunks of 9 and 18 bytes make one run of 27: the first row takes 9 + 7 bytes, the second,
// from offset 0x10, the other 11. The s suffix keeps the zero byte, at which a plain C string
// would end.
TEST_F(HistoryMenu, ViewAsHexShowsTheCaptureNulIncludedAndCopiesItsRows) {
    connectLink();
    receive("Hello\0\x01\xff\n"s, 5);
    receive("0123456789abcdefXY", 7);
    choose("View as hex");
    EXPECT_TRUE(state.hexView);
    gui.frame();
    EXPECT_EQ(historyRows(), (std::vector<std::string>{
                                 "0000000048656c6c6f0001ff0a30313233343536Hello....0123456",
                                 "000000103738396162636465665859789abcdefXY"}));
    choose("Copy history");
    EXPECT_EQ(clipboard,
              "00000000  48 65 6c 6c 6f 00 01 ff 0a 30 31 32 33 34 35 36   Hello....0123456\n"
              "00000010  37 38 39 61 62 63 64 65 66 58 59                  789abcdefXY\n");

    choose("View as hex");
    gui.frame();
    EXPECT_EQ(historyRows()[0], "Serialmonitorloadedcorrectly.");
}

// The 66,536 bytes (64 KiB and 1,000) end in a row that starts at 66,535 / 16 * 16 = 66,528, or
// 0x103e0, and holds 8 bytes. Offsets count from the start of the capture, not from the oldest
// byte the view still shows.
TEST_F(HistoryMenu, TheHexViewDrawsOnlyTheRowsInSightAndFollowsTheEnd) {
    connectLink();
    std::string bytes;
    for (size_t at = 0; at < kHexViewBytes + 1000; ++at) bytes += static_cast<char>('a' + at % 26);
    receive(bytes, 0);
    choose("View as hex");
    gui.frames(3);
    ImGuiWindow* history = gui.historyWindow();
    std::vector<std::string> rows = historyRows();
    ASSERT_GT(rows.size(), 10u);
    EXPECT_LT(rows.size(), 40u) << "a screenful, not 4,096 rows";
    const size_t lastOffset = (bytes.size() - 1) / 16 * 16;
    char last[32];
    std::snprintf(last, sizeof last, "%08zx", lastOffset);
    EXPECT_EQ(rows.back().rfind(last, 0), 0u) << rows.back();
    EXPECT_EQ(history->Scroll.y, history->ScrollMax.y);

    gui.scroll(history->Rect().GetCenter(), 5);
    gui.frames(2);
    const float scrolledTo = history->Scroll.y;
    ASSERT_LT(scrolledTo, history->ScrollMax.y);
    // Scrolled up, the rows stay put although the newest 64 KiB move on.
    const std::vector<std::string> shown = historyRows();
    receive(std::string(64, 'z'), 1);
    EXPECT_EQ(history->Scroll.y, scrolledTo);
    EXPECT_EQ(historyRows(), shown);

    // Far more than the way left, so the view stops at the end and follows again. By the next
    // chunk 66,536 + 64 + 72 = 66,672 bytes have come, 4,167 full rows, and the last one starts at
    // 66,656, or 0x10460.
    gui.scroll(history->Rect().GetCenter(), -1000);
    receive(std::string(72, 'y'), 2);
    EXPECT_EQ(history->Scroll.y, history->ScrollMax.y);
    EXPECT_EQ(historyRows().back(), "0001046079797979797979797979797979797979yyyyyyyyyyyyyyyy")
        << "the last row, its 16 bytes whole";
}

TEST_F(HistoryMenu, ClearEmptiesTheCaptureAsWellAsTheHistory) {
    connectLink();
    receive("before\n", 1);
    choose("View as hex");
    gui.click(gui.monitorId("Clear"));
    gui.frame();
    // The notice of the clearing goes to the text history and not to the capture, so the hex view
    // has no row until bytes arrive.
    EXPECT_TRUE(historyRows().empty());
    EXPECT_STREQ(state.historyText, "History cleared\n");
    receive("after", 2);
    EXPECT_EQ(historyRows(), (std::vector<std::string>{"000000006166746572after"})) << "offsets from 0 again";
}

TEST_F(HistoryMenu, ALogIsNamedAfterThePortsNodeWhereTheListHasOne) {
    com_ports_list = {"Fake Port (COM1)", "/dev/ttyUSB0 - FT232R USB UART (COM2)"};
    EXPECT_EQ(logPortName(state), "") << "no port: the file part becomes \"port\"";
    state.selectedPort = 1;
    EXPECT_EQ(logPortName(state), "/dev/ttyUSB0");
    state.selectedPort = 0;
    EXPECT_EQ(logPortName(state), "COM1");
    platform.addDevice("COM2", "/dev/ttyUSB0 - FT232R USB UART (COM2)");
    {
        test_support::ConsoleCapture quiet;
        // Entry 0 is still the chosen one and would give "COM1", so the name expected below can
        // come from the connected port alone.
        link.connect("COM2", 9600);
    }
    settle();
    EXPECT_EQ(logPortName(state), "/dev/ttyUSB0") << "the connected port, not the chosen entry";
}

// A record holds DTR, RTS and the time, the untouched line included: DTR off gives {false, true},
// RTS off {false, false}, DTR on again {true, false}. The platform's clock stands still between
// the choices, so one reading serves all three.
TEST_F(HistoryMenu, DtrAndRtsToggleTheLinesOfTheOpenPort) {
    connectLink();
    const uint64_t now = platform.nowMs();
    choose("DTR");
    EXPECT_FALSE(link.dtr());
    choose("RTS");
    EXPECT_FALSE(link.rts());
    EXPECT_EQ(checked(), (std::vector<std::string>{"Colours", "Show sent"}));
    choose("DTR");
    EXPECT_EQ(platform.modemLines(), (std::vector<FakeSerialPlatform::ModemLines>{
                                         {false, true, now}, {false, false, now}, {true, false, now}}));
    EXPECT_EQ(checked(), (std::vector<std::string>{"Colours", "Show sent", "DTR"}));
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(HistoryMenu, ResetDevicePulsesDtrOffAndRtsOnFor100Ms) {
    connectLink();
    // RTS is off before the reset, so the last record shows that the pulse ends in the state it
    // found, {true, false}, and not with both lines on.
    choose("RTS");
    console.clear();
    const uint64_t before = platform.nowMs();
    choose("Reset device");
    EXPECT_EQ(console.out(), "useSerial:: Resetting the device: DTR off and RTS on for 100 ms\n");
    EXPECT_EQ(platform.modemLines(), (std::vector<FakeSerialPlatform::ModemLines>{
                                         {true, false, before}, {false, true, before}, {true, false, before + 100}}));
}

}  // namespace

namespace {

// The same clicks run on both kinds of port, and `raw` is the expected answer: on the raw port the
// menu stays open, DTR stays on and no reset is reported; on the other one it is the reverse.
TEST_F(HistoryMenu, DtrRtsAndResetAreGreyedOnARawTcpPortOnly) {
    for (const char* name : {"socket://lab:4001", "rfc2217://lab:4001"}) {
        platform.addDevice(name, name);
        {
            test_support::ConsoleCapture quiet;
            link.connect(name, 9600);
            // A network port is connected by the link's reader.
            for (int tries = 0; tries < 5000 && link.snapshot().connecting; ++tries) {
                // At most 5,000 waits of a millisecond, some five seconds; a connection still
                // pending then fails the assertion below instead of hanging the test.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_FALSE(link.snapshot().connecting) << name;
        }
        settle();
        const bool raw = name[0] == 's';
        for (const char* label : {"DTR", "Reset device"}) {
            ImGuiWindow* menu = openMenu();
            ASSERT_NE(menu, nullptr);
            gui.click(menu->GetID(label));
            // A greyed item takes no click, and the menu stays open.
            EXPECT_EQ(gui.topPopup() != nullptr, raw) << name << " " << label;
            if (gui.topPopup() != nullptr) gui.rightClickAt(ImVec2(2, 2));
        }
        // On the port that has modem lines the click turned DTR off and the reset put it back to
        // that, so dtr() is false there.
        EXPECT_EQ(link.dtr(), raw) << name;
        EXPECT_EQ(console.out().find("Resetting the device") == std::string::npos, raw) << name << console.out();
        link.close();
        console.clear();
    }
}

}  // namespace
