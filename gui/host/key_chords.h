// Keys tapped faster than frames come. Dear ImGui's input queue trickles: it hands a key's
// press and its release to different frames. It still lets one frame see one key pressed and
// another released, so that a chord tapped within one frame, Ctrl down, V down, Ctrl up, V up
// (as automation, remote desktops and fast typists send it), reads as V without Ctrl. Here a
// key release that follows a key press waits for the next frame, with everything queued behind
// it, whichever keys they are.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

// How many events from the front of the queue one frame may take: those before the first key
// release that follows a key press among them, or all.
int eventsForOneFrame(const ImVector<ImGuiInputEvent>& queue);

// ImGui::NewFrame, taking no more than eventsForOneFrame of the current context's queue. The
// rest stays queued, in order, behind what Dear ImGui's own trickling left for later frames.
void newFrameWithWholeKeyChords();
