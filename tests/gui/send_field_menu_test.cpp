// The send field's context menu, headless: a right click on the field opens "Send as
// hex", and with it checked what is typed goes out as the bytes it spells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "headless_gui.h"
#include "menu_marks.h"

namespace {

using namespace std::string_literals;

// Drives the send field through a headless GUI over a fake link and compares the bytes sent, the
// console text and the glyphs drawn. The constructor runs two frames, connects, then clears the
// capture, so console checks see only what the test itself causes. Member order matters: the state
// is made from the base class's link and the GUI from the state.
class SendFieldMenu : public FakeLinkTest {
protected:
    SendFieldMenu() {
        gui.frames(2);
        connectLink();
        console.clear();
    }

    ImGuiWindow* openMenu() {
        gui.rightClickAt(gui.pointOn(gui.monitorId("##KeyboardInput")));
        return gui.topPopup();
    }
    void typeAndEnter(const std::string& text) {
        gui.click(gui.monitorId("##KeyboardInput"));
        gui.type(text);
        gui.pressKey(ImGuiKey_Enter);
    }

    MonitorState state{link};
    HeadlessGui gui{state};
    test_support::ConsoleCapture console;
};

TEST_F(SendFieldMenu, SendAsHexIsCheckableAndSendsTheBytesWithTheEndOfLine) {
    ImGuiWindow* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(gui.glyphsDrawnBy(menu), "SendashexSendfile...");
    EXPECT_TRUE(menu_marks::checkedItems(gui, menu, {"Send as hex"}).empty());
    gui.click(menu->GetID("Send as hex"));
    EXPECT_EQ(gui.topPopup(), nullptr);
    EXPECT_TRUE(state.sendAsHex);
    menu = openMenu();
    EXPECT_EQ(menu_marks::checkedItems(gui, menu, {"Send as hex"}), std::vector<std::string>{"Send as hex"});
    gui.rightClickAt(ImVec2(2, 2));

    state.eolIndex = 3;
    typeAndEnter("48 69 00 0D");
    EXPECT_EQ(sent(), "Hi\0\r\r\n"s);
    EXPECT_EQ(console.out(), "Send as hex: 48 69 00 0d 0d 0a\nSending input over serial\n");
    EXPECT_STREQ(state.inputText, "");
}

TEST_F(SendFieldMenu, TextThatIsNotHexSendsNothingAndStaysInTheField) {
    state.sendAsHex = true;
    typeAndEnter("48 6");
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(console.out(), "Send as hex: nothing sent, the digit at column 4 has no pair\n");
    EXPECT_STREQ(state.inputText, "48 6");
    gui.frame();
    // Spaces draw no glyph, so "48 6" reads as "486" between its neighbours' labels.
    const std::string glyphs = gui.glyphsDrawnBy(gui.monitorWindow());
    EXPECT_NE(glyphs.find("Clear486NoLineEnding"), std::string::npos) << glyphs;
}

}  // namespace
