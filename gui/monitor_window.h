// The monitor window: the top row of connection controls, the receive history with
// "Clear", and the send row, drawn over a MonitorState in every frame.
#pragma once

#include "gui/monitor_state.h"

// Draws the window for this frame; the caller brackets it with NewFrame and Render.
void drawMonitorWindow(MonitorState& state);

// The receive step on the program's state, outside a frame: takes what waits on the
// port into the history; the number of bytes taken.
uint32_t drainPortIntoHistory();
// Makes the link's own pauses drain the port into the program's history.
void drainPortDuringLinkPauses();

// Called after each widget the window submits itself, while that widget is ImGui's
// last item, so that tests can find widgets by their IDs. Null in the program.
using ItemObserver = void (*)();
void setItemObserver(ItemObserver observer);
