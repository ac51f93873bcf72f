/*
 * Cuts the input queue before the first key release that follows a press, runs NewFrame on the
 * front part, then queues the rest again.
 */
#include "gui/host/key_chords.h"

int eventsForOneFrame(const ImVector<ImGuiInputEvent>& queue) {
    bool keyPressed = false;
    for (int at = 0; at < queue.Size; ++at) {
        const ImGuiInputEvent& event = queue[at];
        if (event.Type != ImGuiInputEventType_Key) continue;
        if (event.Key.Down) {
            keyPressed = true;
        } else if (keyPressed) {
            // Ctrl down, V down, Ctrl up, V up returns 2: both presses, no release.
            return at;
        }
    }
    return queue.Size;
}

void newFrameWithWholeKeyChords() {
    ImVector<ImGuiInputEvent>& queue = GImGui->InputEventsQueue;
    const int taken = eventsForOneFrame(queue);
    ImVector<ImGuiInputEvent> later;
    for (int at = taken; at < queue.Size; ++at) later.push_back(queue[at]);
    queue.resize(taken);
    ImGui::NewFrame();
    for (const ImGuiInputEvent& event : later) queue.push_back(event);
}
