// The monitor window run headless over the scripted platform: clicks, keys and
// characters go in through ImGuiIO, widgets are found by their IDs.
#include "gui/window/send_progress.h"
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/window/monitor_window.h"
#include "gui/host/redraw_signals.h"
#include "headless_gui.h"
#include "serial/ports/port_list.h"

namespace {

using serial::PlatformOp;
using test_support::ConsoleCapture;

// Drives the window frame by frame and checks what it logs, what it writes to the scripted port
// and what its state holds. The fixture's helpers turn a label into a click, a choice in a popup
// or text in the field. After start has run the first frame with its listing, tests that need a
// port call connectLink and read the written bytes back with sent(). Input from the device takes
// queueInput, settle and then a frame, because it arrives outside the frames. A derived fixture
// holds back the port's room for writing, to see the progress bar and the field's return.
class MonitorWindow : public FakeLinkTest {
protected:
    // The gui member already exists when this body runs, but the list is filled by the first
    // frame, so the devices still come in time.
    MonitorWindow() {
        for (const char* name : {"COM2", "COM3", "COM4", "COM5"}) platform.addDevice(name, std::string("USB Serial (") + name + ")");
    }

    // The first frame and one more, with the console lines of the listing left out.
    void start() {
        gui.frames(2);
        console.clear();
    }

    void clickOn(const char* label) { gui.click(gui.monitorId(label)); }

    // The entry is looked up in the popup that is open, so the click on the combo has to come
    // first.
    void chooseInPopup(const char* comboLabel, const char* entry) {
        clickOn(comboLabel);
        gui.click(gui.popupEntryId(entry));
        gui.frame();
    }

    // The index counts in com_ports_list, which is filled only once start has run a frame. COM1 is
    // entry 0, so 2 means COM3.
    void choosePort(int index) {
        clickOn("COM Port");
        // The popup's entries are their labels.
        gui.click(gui.comboEntryId(index, portLabel(com_ports_list[static_cast<size_t>(index)]).c_str()));
        gui.frame();
    }

    // The click also arms the field for Enter; focus alone would not.
    void typeInField(const std::string& text) {
        clickOn("##KeyboardInput");
        gui.type(text);
    }

    // Ctrl+V into the field, which has the keyboard.
    void paste(const std::string& clipboard) {
        ImGui::SetClipboardText(clipboard.c_str());
        gui.pressWithCtrl(ImGuiKey_V);
    }

    // Blanks and line breaks draw no glyphs, so expected texts are written with their words run
    // together.
    std::string historyGlyphs() const { return gui.glyphsDrawnBy(gui.historyWindow()); }

    MonitorState state{link};
    HeadlessGui gui{state};
    ConsoleCapture console;
};

TEST_F(MonitorWindow, FirstFramePausesOnceFillsTheListAndShowsNoPortAnd9600) {
    gui.frame();
    EXPECT_EQ(platform.sleeps(), std::vector<uint32_t>{500});
    // The four devices added above, the one the scripted platform already has, and the network
    // entry, which stays last.
    EXPECT_EQ(com_ports_list.size(), 6u);
    EXPECT_EQ(com_ports_list.back(), "Network port...");
    EXPECT_FALSE(state.refreshPending);
    EXPECT_EQ(state.selectedPort, -1);
    gui.frames(2);
    // The list sizes and the pause belong to the first frame alone: later frames neither pause nor
    // list again.
    EXPECT_EQ(platform.sleeps(), std::vector<uint32_t>{500});
    // With position 0, rfind can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(gui.glyphsDrawnBy(gui.monitorWindow()).rfind("RefreshListCOMPort9600BAUDRateConnectDisconnect", 0), 0u);
    EXPECT_EQ(historyGlyphs(), "Serialmonitorloadedcorrectly.");
}

TEST_F(MonitorWindow, RefreshListLogsRebuildsTheListAndClearsTheChoice) {
    start();
    choosePort(1);
    ASSERT_EQ(state.selectedPort, 1);
    // Added after the first listing, so only a rebuilt list can hold it: seven entries instead of
    // six.
    platform.addDevice("COM6", "Late adapter (COM6)");
    console.clear();
    clickOn("Refresh List");
    EXPECT_EQ(console.out().rfind("Refresh button was pressed once \n\n", 0), 0u) << console.out();
    EXPECT_EQ(com_ports_list.size(), 7u);
    // selectedPort is an index, and after a rebuild the same number could mean another device.
    EXPECT_EQ(state.selectedPort, -1);
}

TEST_F(MonitorWindow, ConnectWithNoPortChosenOnlyLogs) {
    start();
    clickOn("Connect");
    EXPECT_EQ(console.out(), "UseImGUI:: No COM port selected!\n");
    // The choice is checked before the port is touched: there is not even an attempt to open one.
    EXPECT_EQ(platform.callCount(PlatformOp::OpenExclusive), 0u);
}

TEST_F(MonitorWindow, BaudPopupClosedWithoutAChoiceLogsTheUnchangedRate) {
    start();
    clickOn("BAUD Rate");
    ASSERT_NE(gui.openPopup(), nullptr);
    EXPECT_EQ(GImGui->NavId, gui.popupEntryId("9600")) << "the current rate takes the default focus";
    clickOn("Clear");  // anywhere outside the popup
    gui.frames(2);
    EXPECT_EQ(gui.openPopup(), nullptr);
    // The rate is logged because the popup closed, whether or not anything was chosen in it.
    EXPECT_EQ(console.out(), "Baud: 9600\n");
}

TEST_F(MonitorWindow, BaudChosenIsLoggedOnceWhenThePopupHasClosed) {
    start();
    chooseInPopup("BAUD Rate", "115200");
    gui.frames(2);
    EXPECT_EQ(state.baudRate, 115200);
    EXPECT_EQ(console.out(), "Baud: 115200\n");
    EXPECT_NE(gui.glyphsDrawnBy(gui.monitorWindow()).find("115200BAUDRate"), std::string::npos);
}

TEST_F(MonitorWindow, ChoosingThePortLogsItsIndexOnceAndTheSameChoiceAgainNothing) {
    start();
    choosePort(3);
    gui.frames(2);
    EXPECT_EQ(state.selectedPort, 3);
    EXPECT_EQ(console.out(), "COM Port3\n");
    EXPECT_NE(gui.glyphsDrawnBy(gui.monitorWindow()).find("COM4-USBSerialCOMPort"), std::string::npos);
    console.clear();
    // Unlike the rate, the port is logged on a change only: choosing entry 3 again opens and
    // closes the popup without a line.
    choosePort(3);
    gui.frames(2);
    EXPECT_EQ(console.out(), "");
}

TEST_F(MonitorWindow, ConnectAndDisconnectReachTheLink) {
    start();
    choosePort(2);
    chooseInPopup("BAUD Rate", "115200");
    clickOn("Connect");
    EXPECT_TRUE(link.snapshot().connected);
    EXPECT_TRUE(platform.isOpen("COM3"));
    // The rate chosen in the popup is the one the port is opened with, not the default 9600.
    EXPECT_EQ(platform.appliedLineSettings().baudRate, 115200u);
    console.clear();
    clickOn("Disconnect");
    EXPECT_FALSE(link.snapshot().connected);
    EXPECT_FALSE(platform.isOpen("COM3"));
    EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM3\n");
}

TEST_F(MonitorWindow, TextFromTheDeviceShowsFromTheNextFrame) {
    start();
    connectLink();
    // The percent signs have to come out as they went in. Drawn as a format string, %s and %n
    // would make ImGui read arguments that were never passed.
    platform.queueInput("hello %s%n%x\n");
    settle();
    gui.frame();
    // The first frame after the arrival still draws the old history; the text shows in the one
    // after it.
    EXPECT_EQ(historyGlyphs(), "Serialmonitorloadedcorrectly.");
    gui.frame();
    EXPECT_EQ(historyGlyphs(), "Serialmonitorloadedcorrectly.hello%s%n%x");
}

TEST_F(MonitorWindow, StrayBytesShowAsOneMarkEachAndTakeNothingAfterThem) {
    start();
    connectLink();
    // 0xE4 would begin a three-byte UTF-8 character, so a decoder that trusted it could swallow
    // the newline and the "N" behind it. The valid two-byte characters in the last line must
    // survive. That literal is split before its "e" because a hex escape would take the letter as
    // another digit.
    const std::string received = "\xe4\nNEXT LINE A\n\xe4\xf6\xfc\xdf end\nGr\xc3\xbc\xc3\x9f" "e\n";
    platform.queueInput(received);
    settle();
    gui.frames(2);
    const std::vector<std::string> rows = {"Serialmonitorloadedcorrectly.", "?", "NEXTLINEA", "????end",
                                           "Gr\xc3\xbc\xc3\x9f" "e"};
    EXPECT_EQ(gui.glyphRowsDrawnBy(gui.historyWindow()), rows);
    // The marks exist only in the drawing: the history keeps the bytes as received.
    EXPECT_EQ(std::string(state.historyText), "Serial monitor loaded correctly. \n" + received);
}

TEST_F(MonitorWindow, ClearPressedWhileTextArrivesKeepsTheText) {
    start();
    connectLink();
    // The press and the release are separate steps so that the text can arrive between them. The
    // button acts on the release, and by then the new line is already waiting.
    gui.moveTo(gui.pointOn(gui.monitorId("Clear")));
    gui.press();
    platform.queueInput("new\n");
    settle();
    gui.release();
    EXPECT_EQ(std::string(state.historyText), "History cleared\nnew\n");
    // 16 bytes for "History cleared" with its newline and 4 for "new" with its own; the stored
    // length has to agree with the text.
    EXPECT_EQ(state.historyLength, 20u);
    gui.frame();
    EXPECT_EQ(historyGlyphs(), "Historyclearednew");
}

TEST_F(MonitorWindow, ScrolledUpTheViewStaysAtTheEndItFollows) {
    start();
    connectLink();
    auto sendLines = [&](int from, int count) {
        std::string text;
        for (int line = from; line < from + count; ++line) text += "line " + std::to_string(line) + " of the device\n";
        platform.queueInput(text);
        settle();
        // Text is drawn from the second frame on, and ImGui works out the scroll range from the
        // content size of the frame before, so the view needs a further frame to settle.
        gui.frames(3);
    };
    sendLines(0, 40);
    ImGuiWindow* history = gui.historyWindow();
    // Without a scroll range the comparisons below would hold for a view that never moves.
    ASSERT_GT(history->ScrollMax.y, 0);
    EXPECT_EQ(history->Scroll.y, history->ScrollMax.y);

    const ImVec2 inside = history->Rect().GetCenter();
    gui.scroll(inside, 3);
    gui.frames(2);
    const float scrolledTo = history->Scroll.y;
    // The view must really have left the end, or the next check could not tell staying from
    // following.
    ASSERT_LT(scrolledTo, history->ScrollMax.y);
    sendLines(40, 5);
    // Five more lines lengthen the history below the view, and the position stays where the user
    // put it.
    EXPECT_EQ(history->Scroll.y, scrolledTo);

    // Far more than the range, which ImGui clamps to the end; from there the view follows new text
    // again.
    gui.scroll(inside, -100);
    gui.frames(2);
    sendLines(45, 5);
    EXPECT_EQ(history->Scroll.y, history->ScrollMax.y);
    EXPECT_NE(historyGlyphs().find("line49ofthedevice"), std::string::npos);
}

TEST_F(MonitorWindow, EnterCommitsOnlyAfterTheFieldWasClicked) {
    start();
    connectLink();
    gui.pressKey(ImGuiKey_Tab);  // keyboard focus without a click
    ASSERT_EQ(GImGui->ActiveId, gui.monitorId("##KeyboardInput"));
    gui.type("abc");
    gui.pressKey(ImGuiKey_Enter);
    // The field is active and holds text, yet Enter neither logs nor sends, and "abc" stays for
    // the click that follows.
    EXPECT_EQ(console.out(), "");
    EXPECT_STREQ(state.inputText, "abc");

    state.eolIndex = 1;
    clickOn("##KeyboardInput");
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(console.out(), "Before concatenation: \nAfter concatenation: abc\n\nSending input over serial\n");
    EXPECT_EQ(sent(), "abc\n");
    EXPECT_STREQ(state.inputText, "");
}

TEST_F(MonitorWindow, SendSendsTheTextAlone) {
    start();
    connectLink();
    // Both CR and LF are chosen, so that an ending added by "Send" would show in the bytes.
    state.eolIndex = 3;
    typeInField("abc");
    clickOn("Send");
    EXPECT_EQ(console.out(), "Send button pressed\nSending input over serial\n");
    EXPECT_EQ(sent(), "abc");
    EXPECT_STREQ(state.inputText, "");
}

TEST_F(MonitorWindow, EndOfLinePopupLogsTheChoiceThenItsIndex) {
    start();
    chooseInPopup("##EndOfLine", "Carriage Return");
    gui.frames(2);
    // The choice logs its name at once and the closing popup logs the index. The second round
    // closes the popup without a choice and leaves just the index line.
    EXPECT_EQ(console.out(), "Selected end of line: Carriage Return\nEnd Of Line2\n");
    EXPECT_EQ(state.eolIndex, 2);
    console.clear();
    clickOn("##EndOfLine");
    clickOn("Clear");
    gui.frames(2);
    EXPECT_EQ(console.out(), "End Of Line2\n");
}

TEST_F(MonitorWindow, HoveringTheFieldShowsTheTooltip) {
    start();
    gui.moveTo(gui.pointOn(gui.monitorId("Send")));
    EXPECT_EQ(gui.tooltip(), nullptr);
    gui.moveTo(gui.pointOn(gui.monitorId("##KeyboardInput")));
    // The tooltip is looked for one frame after the pointer has reached the field.
    gui.frame();
    ASSERT_NE(gui.tooltip(), nullptr);
    EXPECT_EQ(gui.glyphsDrawnBy(gui.tooltip()), "PressENTERtosendthetextoverserial");
}

TEST_F(MonitorWindow, AFullFieldWithATwoByteSuffixIsSentWhole) {
    start();
    connectLink();
    state.eolIndex = 3;
    typeInField(std::string(1030, 'x'));
    // Typing past the limit drops the surplus and keeps the first 1021 characters, whereas a paste
    // that is too long is refused whole. The limit leaves room for the longest ending: 1021 and 2
    // make the 1023 bytes sent.
    EXPECT_EQ(std::string(state.inputText), std::string(1021, 'x'));
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(sent(), std::string(1021, 'x') + "\r\n");
}

TEST_F(MonitorWindow, APasteThatDoesNotFitIsRefusedWholeWithOneLine) {
    start();
    connectLink();
    state.eolIndex = 3;
    typeInField("ab");
    console.clear();
    // One byte too many: 2 in the field and 1020 pasted make 1022.
    paste(std::string(1020, 'x'));
    EXPECT_STREQ(state.inputText, "ab") << "no part of it";
    EXPECT_EQ(console.out(), "Nothing pasted: the field would hold 1022 bytes, it takes 1021\n");
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(sent(), "ab\r\n");
}

TEST_F(MonitorWindow, APasteFillsTheRoomLeftAndReplacesTheSelection) {
    start();
    std::string eAcutes;
    // 509 characters of two bytes are 1018 bytes, with "ab" 1020. Counting characters would give
    // 511, so this shows that the limit is in bytes, and that the one "y" after it just fits.
    for (int i = 0; i < 509; ++i) eAcutes += "\xc3\xa9";
    typeInField("ab");
    paste(eAcutes);  // 1019 bytes left: 509 characters of two bytes
    EXPECT_EQ(std::string(state.inputText), "ab" + eAcutes);
    paste("y");
    EXPECT_EQ(std::string(state.inputText), "ab" + eAcutes + "y") << "the last byte";

    gui.pressWithCtrl(ImGuiKey_A);  // all selected: the paste may use the whole field
    paste(std::string(1021, 'y'));
    EXPECT_EQ(std::string(state.inputText), std::string(1021, 'y'));

    gui.pressWithCtrl(ImGuiKey_A);
    gui.pressWithCtrl(ImGuiKey_C);  // a copy from the field reaches the clipboard unchanged
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), std::string(1021, 'y'));
}

// "Send as hex": a hex text longer than the field is sent whole, as Enter sends it;
// one that is not hex is refused as any paste that does not fit.
TEST_F(MonitorWindow, AHexPasteLongerThanTheFieldIsSentWhole) {
    start();
    connectLink();
    state.sendAsHex = true;
    state.eolIndex = 1;
    typeInField("00");
    std::string hex;
    // Six characters a round make 3600, far beyond the field, for 1200 bytes on the line.
    for (int i = 0; i < 600; ++i) hex += "4f 6b ";
    console.clear();
    paste(hex);
    std::string bytes;
    for (int i = 0; i < 600; ++i) bytes += "Ok";
    // The "00" in the field does not lead the bytes: this paste goes out by itself, while pasted
    // lines are joined to what the field holds.
    EXPECT_EQ(sent(), bytes + "\n");
    EXPECT_STREQ(state.inputText, "00") << "the field as it was";
    EXPECT_NE(console.out().find("Paste sent whole: 1 line longer than the field holds\n"), std::string::npos)
        << console.out();
    console.clear();
    clickOn("##KeyboardInput");
    paste(hex + "zz");
    // sent() gathers everything written since the connection, so the same value as before means
    // that the refused paste added nothing.
    EXPECT_EQ(sent(), bytes + "\n");
    // The second click on the field is a double click: "00" is selected, and replaced.
    EXPECT_EQ(console.out(), "Nothing pasted: the field would hold 3602 bytes, it takes 1021\n");
}

TEST_F(MonitorWindow, PastedLinesLongerThanTheFieldAreSentWholeWithOneLine) {
    start();
    connectLink();
    state.eolIndex = 1;
    clickOn("##KeyboardInput");
    // Two lines of this length and two short pieces: the closing message counts only the lines
    // that would not fit.
    const std::string longLine(3000, 'L');
    console.clear();
    paste("short\n" + longLine + "\n" + longLine + "\nrest");
    EXPECT_EQ(sent(), "short\n" + longLine + "\n" + longLine + "\n");
    // Two newlines, one the line's own ending and one that closes the console line.
    EXPECT_NE(console.out().find("After concatenation: " + longLine + "\n\n"), std::string::npos);
    EXPECT_NE(console.out().find("Paste sent whole: 2 lines longer than the field holds\n"), std::string::npos);
    gui.frames(3);
    EXPECT_STREQ(state.inputText, "rest");
}

TEST_F(MonitorWindow, PastedLinesWhoseRestDoesNotFitAreRefusedWhole) {
    start();
    connectLink();
    clickOn("##KeyboardInput");
    console.clear();
    // "a" and "b" would fit and could go out, but the rest is one byte too long. The whole paste
    // is judged before its first line is sent, so nothing leaves.
    paste("a\nb\n" + std::string(1022, 'r'));
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(console.out(), "Nothing pasted: the field would hold 1022 bytes, it takes 1021\n");
    // A few frames, so that a rest put into the field late would be seen here.
    gui.frames(3);
    EXPECT_STREQ(state.inputText, "");
}

// "Send as hex": each pasted line is read as hex and sent with the end of line chosen.
TEST_F(MonitorWindow, PastedHexLinesAreEachSentAsHex) {
    const struct {
        const char* what;
        int32_t eolIndex;
        std::string clipboard;
        // In the first case 48 69 is "Hi", 0d is a carriage return sent as data, and 4f 4b is
        // "OK"; each gets the newline chosen. The carriage return in the clipboard's own line
        // break is not sent.
        std::string written;
        std::string lastLine;  // the console's last line
    } cases[] = {
        {"New Line", 1, "48 69\n0d\r\n4f 4b\n", "Hi\n\r\nOK\n", "Sending input over serial"},
        {"No Line Ending: the breaks are the text's layout", 0, "48 69\r\n4f 4b\r\n", "HiOK",
         "Sending input over serial"},
        {"Both NL & CR, an empty line sends the end of line", 3, "01\n\n02\n", "\x01\r\n\r\n\x02\r\n",
         "Sending input over serial"},
        {"a line that is not hex refuses them all", 1, "48 69\n4g\n4f\n", "",
         "Send as hex: nothing of the paste sent, its line 2: 'g' at column 2 is not a hex digit"},
    };
    start();
    connectLink();
    state.sendAsHex = true;
    for (const auto& c : cases) {
        state.eolIndex = c.eolIndex;
        clickOn("##KeyboardInput");
        // The connection is shared by the cases, so each one compares only the bytes added after
        // this point.
        const std::string before = sent();
        console.clear();
        paste(c.clipboard);
        EXPECT_EQ(sent().substr(before.size()), c.written) << c.what;
        const std::string out = console.out();
        // Starts before the closing newline to find the one that ends the line above. In "a\nb\n"
        // the search from index 2 finds index 1, so the last line begins at 2. With a single line
        // nothing is found and it begins at 0.
        const size_t lastStart = out.rfind('\n', out.size() - 2);
        EXPECT_EQ(out.substr(lastStart == std::string::npos ? 0 : lastStart + 1), c.lastLine + "\n") << c.what;
        gui.frames(3);
    }
}

// Keys tapped faster than frames come: each of these arrives whole within one frame.
TEST_F(MonitorWindow, ACtrlVTappedFasterThanFramesComePastes) {
    start();
    typeInField("ab");
    ImGui::SetClipboardText("xy");
    // Ctrl comes in one frame's time and V with Ctrl's release in the next, Ctrl up
    // before V up, as xdotool, remote desktops and fast typists release them.
    gui.keyEvent(ImGuiKey_LeftCtrl, true);
    gui.frame();
    // The first element names its type so that the bare braces after it can take the same one.
    for (const auto& [key, down] : {std::pair{ImGuiKey_V, true}, {ImGuiKey_LeftCtrl, false}, {ImGuiKey_V, false}}) {
        gui.keyEvent(key, down);
    }
    // Takes V's press and stops at Ctrl's release. Were that taken as well, the field would see V
    // without Ctrl and paste nothing.
    gui.frame();
    EXPECT_TRUE(inputStillQueued()) << "the releases wait for the next frame";
    gui.frames(2);
    EXPECT_FALSE(inputStillQueued());
    EXPECT_STREQ(state.inputText, "abxy");
}

TEST_F(MonitorWindow, TextAndEnterTappedWithinOneFrameSendTheLine) {
    start();
    connectLink();
    state.eolIndex = 1;
    clickOn("##KeyboardInput");
    // All of it is queued before a frame runs, with the character between its key's press and
    // release.
    for (const auto& [key, c] : {std::pair{ImGuiKey_A, 'a'}, {ImGuiKey_B, 'b'}}) {
        gui.keyEvent(key, true);
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(c));
        gui.keyEvent(key, false);
    }
    gui.keyEvent(ImGuiKey_Enter, true);
    gui.keyEvent(ImGuiKey_Enter, false);
    // One frame is not enough, since a release behind a press waits for the next. The bound of 20
    // ends the loop if the queue never empties.
    for (int frame = 0; frame < 20 && inputStillQueued(); ++frame) gui.frame();
    EXPECT_FALSE(inputStillQueued());
    EXPECT_EQ(sent(), "ab\n");
    EXPECT_STREQ(state.inputText, "");
}

TEST_F(MonitorWindow, PastedLinesAreSentAsEnterSendsThemAndTheRestStaysInTheField) {
    start();
    connectLink();
    state.eolIndex = 1;
    typeInField("ab");
    console.clear();
    // The first pasted line joins the "ab" in the field, "Y" goes out by itself and "Z", which no
    // break follows, stays. The breaks of the clipboard, CR LF or LF, are replaced by the ending
    // chosen.
    paste("X\r\nY\nZ");
    EXPECT_EQ(sent(), "abX\nY\n");
    EXPECT_EQ(console.out(),
              "Before concatenation: \nAfter concatenation: abX\n\nSending input over serial\n"
              "Before concatenation: abX\n\nAfter concatenation: Y\n\nSending input over serial\n");
    // The field keeps the rest and the keyboard, its caret after the rest: the next keys
    // go on from there, with no click.
    gui.frames(3);
    EXPECT_STREQ(state.inputText, "Z");
    EXPECT_EQ(GImGui->ActiveId, gui.monitorId("##KeyboardInput"));
    EXPECT_NE(gui.glyphsDrawnBy(gui.monitorWindow()).find("ClearZ"), std::string::npos);
    gui.type("!");
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(sent(), "abX\nY\nZ!\n");
}

// After every way of sending, the next line is typed and sent without a click.
TEST_F(MonitorWindow, AfterEverySendTheFieldKeepsTheKeyboardAndEnterSends) {
    start();
    connectLink();
    state.eolIndex = 1;
    const struct {
        const char* what;
        // Serves twice: as the bytes expected, and below as the key that picks the way of sending.
        // The three values must therefore stay different.
        std::string written;
    } sends[] = {{"Enter", "a\n"}, {"Send", "a"}, {"a paste of lines", "ap\n"}};
    for (const auto& way : sends) {
        typeInField("a");
        const size_t before = sent().size();
        if (way.written == "a\n") gui.pressKey(ImGuiKey_Enter);
        if (way.written == "a") clickOn("Send");
        if (way.written == "ap\n") paste("p\n");
        gui.frames(2);
        EXPECT_EQ(sent().substr(before), way.written) << way.what;
        EXPECT_EQ(GImGui->ActiveId, gui.monitorId("##KeyboardInput")) << way.what;
        // Keyboard focus is not enough for Enter to commit; the field must also still be armed, as
        // after a click.
        EXPECT_TRUE(state.inputArmed) << way.what;
        gui.type("next");
        gui.pressKey(ImGuiKey_Enter);
        EXPECT_EQ(sent().substr(before), way.written + "next\n") << way.what;
        clickOn("Clear");  // the keyboard elsewhere, for the next way
    }
}

// Keys queued right behind a send come in the frames after it, the first of them the
// frame in which a field that focus activates would still drop them.
TEST_F(MonitorWindow, KeysTappedRightAfterASendReachTheField) {
    start();
    connectLink();
    state.eolIndex = 1;
    typeInField("one");
    // A character of 0 stands for a key that types nothing, such as Enter or V with Ctrl held.
    auto tap = [&](ImGuiKey key, char c) {
        gui.keyEvent(key, true);
        if (c != 0) ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(c));
        gui.keyEvent(key, false);
    };
    // The frame after the loop lets the window act on what the last queued event changed.
    auto drain = [&] {
        for (int frame = 0; frame < 20 && inputStillQueued(); ++frame) gui.frame();
        gui.frame();
    };
    tap(ImGuiKey_Enter, 0);
    tap(ImGuiKey_T, 't');
    tap(ImGuiKey_W, 'w');
    tap(ImGuiKey_Enter, 0);
    drain();
    // "tw" was queued before the first line had gone, and neither letter is lost or joined to
    // "one".
    EXPECT_EQ(sent(), "one\ntw\n");
    gui.pressWithCtrl(ImGuiKey_Z);
    EXPECT_STREQ(state.inputText, "") << "a line sent is not undone into the field";

    // "p" is sent and "q" stays in the field, so the "r" tapped behind the paste must land after
    // it: "qr".
    ImGui::SetClipboardText("p\nq");
    gui.keyEvent(ImGuiKey_LeftCtrl, true);
    tap(ImGuiKey_V, 0);
    gui.keyEvent(ImGuiKey_LeftCtrl, false);
    tap(ImGuiKey_R, 'r');
    tap(ImGuiKey_Enter, 0);
    drain();
    EXPECT_EQ(sent(), "one\ntw\np\nqr\n");
    EXPECT_EQ(GImGui->ActiveId, gui.monitorId("##KeyboardInput"));
}

TEST_F(MonitorWindow, UpRecallsTheLinesSentAndDownReturnsWhatWasTyped) {
    start();
    connectLink();
    state.eolIndex = 1;
    typeInField("one");
    gui.pressKey(ImGuiKey_Enter);
    gui.type("two");
    gui.pressKey(ImGuiKey_Enter);
    // Typed but never sent: the draft that stepping down has to bring back.
    gui.type("dr");
    const std::pair<ImGuiKey, const char*> steps[] = {
        {ImGuiKey_UpArrow, "two"},    {ImGuiKey_UpArrow, "one"},     {ImGuiKey_UpArrow, "one"},
        {ImGuiKey_DownArrow, "two"},  {ImGuiKey_DownArrow, "dr"},    {ImGuiKey_UpArrow, "two"},
    };
    for (const auto& [key, shown] : steps) {
        gui.pressKey(key);
        EXPECT_STREQ(state.inputText, shown);
    }
    gui.type("!");  // the caret is after the recalled line
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(sent(), "one\ntwo\ntwo!\n");
    // The recalled and extended line was sent, so it is now the newest and the first Up gives it.
    gui.pressKey(ImGuiKey_UpArrow);
    EXPECT_STREQ(state.inputText, "two!");
    EXPECT_EQ(GImGui->NavId, gui.monitorId("##KeyboardInput")) << "Up stays in the field";
}

// A line too long for the field (a settings file edited by hand) comes cut before the
// character that does not fit.
TEST_F(MonitorWindow, ARecalledLineLongerThanTheFieldIsCutBetweenCharacters) {
    start();
    // 1020 bytes and a two-byte character make 1022, one more than the field takes. Cutting at
    // 1021 would leave half a character. The "b" would fit in the byte left over, but it goes too,
    // as the cut drops everything from that point.
    state.recall.restore({std::string(1020, 'a') + "\xc3\xa9" + "b"});
    clickOn("##KeyboardInput");
    gui.pressKey(ImGuiKey_UpArrow);
    EXPECT_EQ(std::string(state.inputText), std::string(1020, 'a'));
}

TEST_F(MonitorWindow, PastedLinesInAFieldThatEnterWouldNotSendFromRunTogether) {
    start();
    connectLink();
    gui.pressKey(ImGuiKey_Tab);  // keyboard focus without a click: Enter commits nothing
    gui.frame();                 // the field's shortcuts reach it from the frame after
    // With no line to commit, the paste is the plain one of a single-line field, which leaves out
    // the breaks and keeps all the rest.
    paste("reset\nstart\nx");
    EXPECT_EQ(sent(), "");
    EXPECT_STREQ(state.inputText, "resetstartx");
}

}  // namespace

class MonitorWindowSending : public MonitorWindow {
protected:
    bool barShown() { return gui.glyphsDrawnBy(gui.monitorWindow()).find("Sending:") != std::string::npos; }
};

TEST_F(MonitorWindowSending, ASendThatWaitsShowsItsProgressInTheFieldsPlaceAndEscapeStopsIt) {
    start();
    connectLink();
    // With no room the write cannot finish, which holds the send in the state the bar is for.
    platform.limitWriteRoom(0);
    state.eolIndex = 1;
    typeInField("abcdef");
    gui.pressKey(ImGuiKey_Enter);
    // The write goes on beside the frames, so the test waits until it is really stuck before it
    // draws or moves the clock.
    ASSERT_TRUE(platform.waitUntilWriteWaits());
    gui.frame();
    EXPECT_FALSE(barShown()) << "a line the port takes at once never shows the bar";
    // The scripted clock is moved instead of waiting, so the delay costs no real time and the rate
    // shown is predictable.
    platform.advanceClock(kSendBarDelayMs);
    gui.frame();
    // Seven bytes: the six typed and the newline chosen. The same number comes back in the line
    // about what was not sent.
    EXPECT_NE(gui.glyphsDrawnBy(gui.monitorWindow()).find("Sending:0of7bytes,0.0KB/s"), std::string::npos)
        << gui.glyphsDrawnBy(gui.monitorWindow());
    console.clear();
    gui.pressKey(ImGuiKey_Escape);
    EXPECT_EQ(console.out(), "useSerial:: 7 bytes not sent\n");
    gui.frame();
    EXPECT_FALSE(barShown());
    // Stopping drops the whole line here, as none of it had been taken by the port.
    EXPECT_EQ(sent(), "");
}

// The bar takes the field's place while a slow line goes out: the field comes back with
// the keyboard, so that the next line is typed without a click.
TEST_F(MonitorWindowSending, TheFieldHasTheKeyboardBackAfterTheBar) {
    start();
    connectLink();
    platform.limitWriteRoom(0);
    state.eolIndex = 1;
    typeInField("slow");
    gui.pressKey(ImGuiKey_Enter);
    ASSERT_TRUE(platform.waitUntilWriteWaits());
    platform.advanceClock(kSendBarDelayMs);
    gui.frames(3);
    // The bar must have replaced the field before the port gets room again, or the test would pass
    // without the field ever having been away.
    ASSERT_TRUE(barShown());
    platform.unlimitWriteRoom();
    EXPECT_EQ(sent(), "slow\n");
    // Frames after the send has ended let the window take the bar down and give the field its
    // focus.
    gui.frames(3);
    EXPECT_FALSE(barShown());
    EXPECT_EQ(GImGui->ActiveId, gui.monitorId("##KeyboardInput"));
    // Typed with no click: both the keyboard and the arming for Enter have to come back with the
    // field.
    gui.type("next");
    gui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(sent(), "slow\nnext\n");
}
