// The history panel's context menu, headless: a right click in the panel opens it at the
// pointer, and "Copy history" puts the whole history on the clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console_capture.h"
#include "fake_link.h"
#include "headless_gui.h"

namespace {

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

    MonitorState state;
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

    gui.click(menu->GetID("Copy history"));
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
    for (const char* widget : {"Clear", "Refresh List", "##KeyboardInput"}) {
        gui.rightClickAt(gui.pointOn(gui.monitorId(widget)));
        EXPECT_EQ(gui.topPopup(), nullptr) << widget;
    }
    gui.rightClickAt(insideHistory());
    EXPECT_NE(gui.topPopup(), nullptr);
    EXPECT_STREQ(ImGui::GetClipboardText(), "before");
}

}  // namespace
