// The history panel's context menu, headless: a right click in the panel opens it at the
// pointer; its items in their order with their checks, and what each does: copying what
// the panel shows, the timestamps and the hex view, the log, DTR, RTS and the reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/capture_controls.h"
#include "gui/hex_dump.h"
#include "headless_gui.h"
#include "menu_marks.h"
#include "temp_dir.h"
#include "time_zone.h"

namespace {

using namespace std::string_literals;
using serial::FakeSerialPlatform;

const std::vector<std::string> kItems = {"Copy history", "Show timestamps", "View as hex", "###Logging",
                                         "DTR", "RTS", "Reset device"};
const std::string kLoaded = "Serial monitor loaded correctly. \n";

// What the program hands the clipboard, byte for byte: a system clipboard may keep text
// in another encoding (UTF-16 on Windows).
void keepClipboardText(void* clipboard, const char* text) { *static_cast<std::string*>(clipboard) = text; }
const char* clipboardText(void* clipboard) { return static_cast<std::string*>(clipboard)->c_str(); }

class HistoryMenu : public FakeLinkTest {
protected:
    HistoryMenu() {
        ImGuiIO& io = ImGui::GetIO();
        io.SetClipboardTextFn = keepClipboardText;
        io.GetClipboardTextFn = clipboardText;
        io.ClipboardUserData = &clipboard;
        gui.frames(2);
        console.clear();
        ImGui::SetClipboardText("before");
    }

    ImVec2 insideHistory() const { return gui.historyWindow()->Rect().GetCenter(); }

    ImGuiWindow* openMenu() {
        gui.rightClickAt(insideHistory());
        return gui.topPopup();
    }
    // Opens the menu and chooses the item; the menu closes.
    void choose(const char* label) {
        ImGuiWindow* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        gui.click(menu->GetIDNoKeepAlive(label));
        ASSERT_EQ(gui.topPopup(), nullptr);
    }
    std::vector<std::string> checked() {
        ImGuiWindow* menu = openMenu();
        std::vector<std::string> items = menu_marks::checkedItems(gui, menu, kItems);
        gui.rightClickAt(ImVec2(2, 2));  // away from the menu: it closes
        return items;
    }
    // Bytes from the device, arriving at 12:00:00 plus ms, drawn.
    void receive(const std::string& bytes, int64_t ms) {
        arrivalMs = ms;
        platform.queueInput(bytes);
        settle();
        gui.frames(2);
    }
    std::vector<std::string> historyRows() const { return gui.glyphRowsDrawnBy(gui.historyWindow()); }

    MonitorState state{link};
    HeadlessGui gui{state};
    std::string clipboard;
    test_support::ConsoleCapture console;
};

// The longest history, with what a device may send: control bytes, a carriage return, '%'
// and bytes that are no UTF-8.
std::string fullHistory() {
    std::string text = "T=1\rT=2\r%s %n 100%\x01\x1b[0m\xff\xfe caf\xc3\xa9\n";
    while (text.size() < 1023) text += static_cast<char>('a' + text.size() % 26);
    return text;
}

TEST_F(HistoryMenu, CopyHistoryPutsEveryByteOfTheHistoryOnTheClipboard) {
    const std::string history = fullHistory();
    std::memcpy(state.historyText, history.c_str(), history.size() + 1);
    state.historyLength = history.size();
    gui.frame();

    const ImVec2 pointer = insideHistory();
    gui.rightClickAt(pointer);
    ImGuiWindow* menu = gui.topPopup();
    ASSERT_NE(menu, nullptr);
    // At the pointer: Dear ImGui puts a menu's corner a pixel off it.
    EXPECT_NEAR(menu->Pos.x, pointer.x, 2);
    EXPECT_NEAR(menu->Pos.y, pointer.y, 2);
    EXPECT_EQ(gui.glyphsDrawnBy(menu).rfind("Copyhistory", 0), 0u) << "the first entry";

    gui.click(menu->GetIDNoKeepAlive("Copy history"));
    EXPECT_EQ(gui.topPopup(), nullptr);
    const std::string copied = ImGui::GetClipboardText();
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
    EXPECT_EQ(gui.glyphsDrawnBy(gui.topPopup()), "Sendashex") << "the field's own menu";
    gui.rightClickAt(ImVec2(2, 2));
    gui.rightClickAt(insideHistory());
    EXPECT_NE(gui.topPopup(), nullptr);
    EXPECT_STREQ(ImGui::GetClipboardText(), "before");
}

}  // namespace

namespace {

TEST_F(HistoryMenu, ListsItsItemsInOrderWithDtrAndRtsCheckedAndOneSeparator) {
    ImGuiWindow* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(gui.glyphsDrawnBy(menu), "CopyhistoryShowtimestampsViewashexStartloggingDTRRTSResetdevice");
    std::vector<float> tops;
    for (const std::string& label : kItems) {
        const auto item = gui.items().find(menu->GetIDNoKeepAlive(label.c_str()));
        ASSERT_NE(item, gui.items().end()) << label;
        tops.push_back(item->second.Min.y);
    }
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(menu_marks::checkedItems(gui, menu, kItems), (std::vector<std::string>{"DTR", "RTS"}));
    // Inside the menu's border (drawn in the same colour) the separator lies between the
    // log's item and DTR, and nowhere else.
    const ImRect logging = gui.items().at(menu->GetIDNoKeepAlive("###Logging"));
    const ImRect dtr = gui.items().at(menu->GetIDNoKeepAlive("DTR"));
    size_t separatorPoints = 0;
    for (const ImVec2& point : menu_marks::shapesIn(menu, ImGuiCol_Separator, false)) {
        if (point.y < menu->Pos.y + 4 || point.y > menu->Pos.y + menu->Size.y - 4) continue;
        ++separatorPoints;
        EXPECT_GE(point.y, logging.Max.y - 1);
        EXPECT_LE(point.y, dtr.Min.y + 1);
    }
    EXPECT_GT(separatorPoints, 0u);
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(HistoryMenu, ShowTimestampsPutsEachLinesArrivalBeforeItInTheViewAndTheCopy) {
    test_support::InTimeZone zone("UTC0");
    connectLink();
    receive("first\nsec", 1234);
    receive("ond\nthird\n", 61005);
    EXPECT_EQ(historyRows(), (std::vector<std::string>{"Serialmonitorloadedcorrectly.", "first", "second", "third"}));

    choose("Show timestamps");
    EXPECT_TRUE(state.showTimestamps);
    gui.frame();
    EXPECT_EQ(historyRows(), (std::vector<std::string>{"Serialmonitorloadedcorrectly.", "12:00:01.234first",
                                                       "12:00:01.234second", "12:01:01.005third"}));
    choose("Copy history");
    EXPECT_EQ(clipboard, kLoaded + "12:00:01.234 first\n12:00:01.234 second\n12:01:01.005 third\n");
    EXPECT_EQ(std::string(state.historyText), kLoaded + "first\nsecond\nthird\n") << "the text as it was";
    EXPECT_EQ(checked(), (std::vector<std::string>{"Show timestamps", "DTR", "RTS"}));

    choose("Show timestamps");
    gui.frame();
    EXPECT_EQ(historyRows()[1], "first");
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(HistoryMenu, ViewAsHexShowsTheCaptureNulIncludedAndCopiesItsRows) {
    test_support::InTimeZone zone("UTC0");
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

    choose("Show timestamps");
    gui.frame();
    EXPECT_EQ(historyRows()[1], "12:00:00.007000000103738396162636465665859789abcdefXY");
    choose("Copy history");
    EXPECT_EQ(clipboard.substr(0, 13), "12:00:00.005 ");
    EXPECT_EQ(checked(), (std::vector<std::string>{"Show timestamps", "View as hex", "DTR", "RTS"}));

    choose("View as hex");
    gui.frame();
    EXPECT_EQ(historyRows()[0], "Serialmonitorloadedcorrectly.");
}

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
    EXPECT_TRUE(historyRows().empty());
    EXPECT_STREQ(state.historyText, "History cleared\n");
    receive("after", 2);
    EXPECT_EQ(historyRows(), (std::vector<std::string>{"000000006166746572after"})) << "offsets from 0 again";
}

// The user's home and configuration folder moved for a test, so that the documents
// folder is known.
class InHome {
public:
    explicit InHome(const std::string& home) : home_(saved("HOME")), config_(saved("XDG_CONFIG_HOME")) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    }
    ~InHome() {
        restore("HOME", home_);
        restore("XDG_CONFIG_HOME", config_);
    }

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    std::optional<std::string> home_;
    std::optional<std::string> config_;
};

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(HistoryMenu, StartLoggingLogsToTheDocumentsFolderAndTheItemThenStopsIt) {
    test_support::InTimeZone zone("UTC0");
    test_support::TempDir home;
    InHome inHome(home.path());
    connectLink();
    receive("before the log\n", 1);
    choose("###Logging");
    ASSERT_TRUE(link.logging());
    const std::filesystem::path path = link.logPath();
    EXPECT_EQ(path.parent_path(), std::filesystem::path(home.path()) / "Documents" / "Serial Monitor");
    const std::string name = path.filename().string();
    EXPECT_EQ(name.size(), std::string("yyyy-mm-dd_hh-mm-ss_COM1.log").size()) << name;
    EXPECT_EQ(name.substr(19), "_COM1.log");
    EXPECT_EQ(console.out(), "Logging received bytes to " + path.string() + "\n");

    ImGuiWindow* menu = openMenu();
    EXPECT_EQ(gui.glyphsDrawnBy(menu), "CopyhistoryShowtimestampsViewashexStoplogging(" + name + ")DTRRTSResetdevice");
    gui.rightClickAt(ImVec2(2, 2));

    receive("a\0b\n"s, 2);
    choose("Show timestamps");
    receive("stamped\n", 3);
    console.clear();
    choose("###Logging");
    EXPECT_FALSE(link.logging());
    EXPECT_EQ(console.out(), "Stopped logging to " + path.string() + "\n");
    EXPECT_EQ(fileText(path), "a\0b\n12:00:00.003 stamped\n"s);
    ImGuiWindow* closed = openMenu();
    EXPECT_NE(gui.glyphsDrawnBy(closed).find("Startlogging"), std::string::npos);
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
        link.connect("COM2", 9600);
    }
    settle();
    EXPECT_EQ(logPortName(state), "/dev/ttyUSB0") << "the connected port, not the chosen entry";
}

TEST_F(HistoryMenu, ALogThatCannotStartGivesOneLine) {
    test_support::TempDir home;
    std::ofstream(home.path() + "/Documents") << "a file, not a folder";
    InHome inHome(home.path());
    choose("###Logging");
    EXPECT_FALSE(link.logging());
    EXPECT_EQ(console.out(), "");
    const std::string err = console.err();
    EXPECT_EQ(err.rfind("Logging to " + home.path() + "/Documents/Serial Monitor/", 0), 0u) << err;
    EXPECT_NE(err.find("_port.log could not start: cannot make the folder "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(HistoryMenu, DtrAndRtsToggleTheLinesOfTheOpenPort) {
    connectLink();
    const uint64_t now = platform.nowMs();
    choose("DTR");
    EXPECT_FALSE(link.dtr());
    choose("RTS");
    EXPECT_FALSE(link.rts());
    EXPECT_EQ(checked(), std::vector<std::string>{});
    choose("DTR");
    EXPECT_EQ(platform.modemLines(), (std::vector<FakeSerialPlatform::ModemLines>{
                                         {false, true, now}, {false, false, now}, {true, false, now}}));
    EXPECT_EQ(checked(), std::vector<std::string>{"DTR"});
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(HistoryMenu, ResetDevicePulsesDtrOffAndRtsOnFor100Ms) {
    connectLink();
    choose("RTS");
    console.clear();
    const uint64_t before = platform.nowMs();
    choose("Reset device");
    EXPECT_EQ(console.out(), "useSerial:: Resetting the device: DTR off and RTS on for 100 ms\n");
    EXPECT_EQ(platform.modemLines(), (std::vector<FakeSerialPlatform::ModemLines>{
                                         {true, false, before}, {false, true, before}, {true, false, before + 100}}));
}

}  // namespace
