// The window's context menus, opened by a right click: the history panel's (Copy
// history, Save history, Start/Stop logging; Full history, Show timestamps, View as hex;
// Line settings, DTR, RTS, Reset device) and the send field's (Send as hex, Send file...).
// What the items do is in capture_controls.h, line_controls.h and file_send.h.
#pragma once

#include "gui/window/monitor_state.h"

// Inside the history's child window, after its view.
void drawHistoryMenu(MonitorState& state);
// Right after the input field; fieldHovered: whether the pointer was on it.
void drawSendFieldMenu(MonitorState& state, bool fieldHovered);
// The field of "Send file...", a path with Tab completion, while it is open.
void drawSendFileField(MonitorState& state);
// The field that "Network port..." opens: a URL typed and entered (or "Choose") is
// chosen in the port list.
void drawNetworkPortField(MonitorState& state);
