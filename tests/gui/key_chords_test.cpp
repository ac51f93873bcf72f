// Which of the queued input events one frame takes: a key release that follows a key
// press waits for the next frame, with everything behind it.
#include <gtest/gtest.h>

#include <initializer_list>

#include "gui/host/key_chords.h"

namespace {

// Feeds hand-made Dear ImGui input events to eventsForOneFrame and checks how many of them,
// counted from the front of the queue, one frame may take. The builders set an event's type
// together with the union member that belongs to that type, and queueOf strings such events into
// the container the function reads. A single table pairs a queue with its expected count. No
// context is created and no frame is drawn, so the splitting rule is tested apart from the window
// that relies on it.
ImGuiInputEvent key(ImGuiKey which, bool down) {
    ImGuiInputEvent event;
    event.Type = ImGuiInputEventType_Key;
    event.Key.Key = which;
    event.Key.Down = down;
    return event;
}

ImGuiInputEvent character(unsigned int c) {
    ImGuiInputEvent event;
    event.Type = ImGuiInputEventType_Text;
    event.Text.Char = c;
    return event;
}

ImGuiInputEvent mouseButton(bool down) {
    ImGuiInputEvent event;
    event.Type = ImGuiInputEventType_MouseButton;
    event.MouseButton.Button = 0;
    event.MouseButton.Down = down;
    return event;
}

ImGuiInputEvent mouseAt(float x, float y) {
    ImGuiInputEvent event;
    event.Type = ImGuiInputEventType_MousePos;
    event.MousePos.PosX = x;
    event.MousePos.PosY = y;
    return event;
}

// ImVector has no constructor for a braced list, so the events are copied in one by one, in the
// order they are to be handled.
ImVector<ImGuiInputEvent> queueOf(std::initializer_list<ImGuiInputEvent> events) {
    ImVector<ImGuiInputEvent> queue;
    for (const ImGuiInputEvent& event : events) queue.push_back(event);
    return queue;
}

TEST(KeyChords, AFrameTakesTheEventsBeforeAReleaseThatFollowsAPress) {
    const struct {
        const char* what;
        ImVector<ImGuiInputEvent> queue;
        // Also the index of the first event that waits. For the tapped ctrl+v, the presses at 0 to
        // 2 are taken and the release at 3 stops the count.
        int taken;
    } cases[] = {
        {"nothing queued", queueOf({}), 0},
        {"ctrl+v tapped, as the GLFW backend queues it: Ctrl down, V down; the releases wait",
         queueOf({key(ImGuiMod_Ctrl, true), key(ImGuiKey_LeftCtrl, true), key(ImGuiKey_V, true),
                  key(ImGuiMod_Ctrl, false), key(ImGuiKey_LeftCtrl, false), key(ImGuiKey_V, false)}),
         3},
        {"the releases in the next frame, all of them",
         queueOf({key(ImGuiMod_Ctrl, false), key(ImGuiKey_LeftCtrl, false), key(ImGuiKey_V, false)}), 3},
        {"a release first, then a press, then its release",
         queueOf({key(ImGuiKey_A, false), key(ImGuiKey_B, true), character('b'), key(ImGuiKey_B, false)}), 3},
        {"text and pointer moves between the press and the release stay in this frame",
         queueOf({key(ImGuiKey_Enter, true), character('x'), mouseAt(4, 5), key(ImGuiKey_Enter, false),
                  character('y')}),
         3},
        {"mouse buttons are not keys: Dear ImGui trickles them itself",
         queueOf({mouseButton(true), mouseButton(false), key(ImGuiKey_A, true), mouseButton(true)}), 4},
    };
    for (const auto& c : cases) EXPECT_EQ(eventsForOneFrame(c.queue), c.taken) << c.what;
}

}  // namespace
