// The history menu's tests share this: the window headless on the scripted platform with
// a clipboard of its own, the menu opened and its items chosen, and bytes received at
// times the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "headless_gui.h"
#include "menu_marks.h"

inline const std::vector<std::string> kHistoryMenuItems = {
    "Copy history", "Save history", "###Logging", "Full history", "Show timestamps", "View as hex", "Colours",
    "CR starts a line", "Show sent", "Plot", "DTR", "RTS", "Reset device"};
inline const std::string kLoadedLine = "Serial monitor loaded correctly. \n";

// What the program hands the clipboard, byte for byte: a system clipboard may keep text
// in another encoding (UTF-16 on Windows).
inline void keepClipboardText(void* clipboard, const char* text) { *static_cast<std::string*>(clipboard) = text; }
inline const char* clipboardText(void* clipboard) { return static_cast<std::string*>(clipboard)->c_str(); }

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

    // High in the panel, so that the whole menu opens below the pointer.
    ImVec2 insideHistory() const {
        const ImRect panel = gui.historyWindow()->Rect();
        return ImVec2(panel.GetCenter().x, panel.Min.y + 40);
    }

    ImGuiWindow* openMenu() {
        gui.rightClickAt(insideHistory());
        return gui.topPopup();
    }
    // Opens the menu and chooses the item; the menu closes.
    void choose(const char* label) {
        ImGuiWindow* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        gui.click(menu->GetID(label));
        ASSERT_EQ(gui.topPopup(), nullptr);
    }
    std::vector<std::string> checked() {
        ImGuiWindow* menu = openMenu();
        std::vector<std::string> items = menu_marks::checkedItems(gui, menu, kHistoryMenuItems);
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
