// The plot's items in the history's menu: "Plot" splits the history area, "Save plot
// data" writes its samples.
#pragma once

#include "gui/window/monitor_state.h"
#include "serial/link/arrival_time.h"

void togglePlot(MonitorState& state);
void pressSavePlotData(MonitorState& state, serial::ArrivalTime now);
// The plot's share of the history area's height.
float plotHeight(float historyAreaHeight);
