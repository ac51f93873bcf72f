// The plot drawn with Dear ImGui's draw lists in the current window: a row of
// controls ("Pause", "Time axis", "Fixed y" with its min and max) and the legend, then
// the plot with its grid, round ticks and a readout where the pointer is. The wheel
// zooms x, a drag pans, a double click follows the newest again; a click on a legend
// entry hides or shows its series.
#pragma once

#include <cstdint>

#include "gui/views/plot_panel.h"

// The series' colours, by index (RGBA, as Dear ImGui packs them: red in the low byte).
uint32_t plotSeriesColour(size_t series);

void drawPlotPanel(PlotPanel& panel);
