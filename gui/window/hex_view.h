// The history panel's hex view: the newest 64 KiB received since the connect as rows
// of 16 bytes, of which only those in sight are formatted, so that 4,096 rows cost
// about what a screenful does.
#pragma once

#include "gui/window/monitor_state.h"

// Inside the history's child window; takes this frame's span of the store.
void drawHexView(MonitorState& state);
