// The window's context menus, opened by a right click: the history panel's (Copy
// history, Save history, Start/Stop logging; Full history, Show timestamps, View as hex;
// DTR, RTS, Reset device)
// and the send field's (Send as hex). What the items do is in capture_controls.h.
#pragma once

#include "gui/window/monitor_state.h"

// Inside the history's child window, after its view.
void drawHistoryMenu(MonitorState& state);
// Right after the input field; fieldHovered: whether the pointer was on it.
void drawSendFieldMenu(MonitorState& state, bool fieldHovered);
