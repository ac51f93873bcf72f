// The monitor window: the top row of connection controls, the receive history with
// "Clear", and the send row, drawn over a MonitorState in every frame.
#pragma once

#include "gui/widgets/item_observer.h"
#include "gui/window/monitor_state.h"

// Draws the window for this frame; the caller brackets it with NewFrame and Render.
void drawMonitorWindow(MonitorState& state);
