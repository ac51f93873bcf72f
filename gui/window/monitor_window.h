// The monitor window: the top row of connection controls, the receive history with
// "Clear", and the send row, drawn over a MonitorState in every frame.
#pragma once

#include "gui/window/monitor_state.h"

// Draws the window for this frame; the caller brackets it with NewFrame and Render.
void drawMonitorWindow(MonitorState& state);

// Called after each widget the window submits itself, while that widget is ImGui's
// last item, so that tests can find widgets by their IDs. Null in the program.
using ItemObserver = void (*)();
void setItemObserver(ItemObserver observer);
// Tells the observer of the item just submitted; for the window's parts drawn in
// files of their own.
void noteItem();
