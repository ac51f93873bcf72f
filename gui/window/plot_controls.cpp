#include "gui/window/plot_controls.h"

#include <iostream>

#include "gui/window/capture_controls.h"
#include "gui/window/plot_save.h"

namespace {

constexpr float kPlotShare = 0.55f;

}  // namespace

void togglePlot(MonitorState& state) {
    setPlot(state.plot, state.historyStore, !state.plot.on);
    // The text below starts at its end again, as after a change of view.
    state.viewSwitched = true;
}

void pressSavePlotData(MonitorState& state, serial::ArrivalTime now) {
    savePlotData(state.plot.feed.data, logPortName(state), now, std::cout, std::cerr);
}

float plotHeight(float historyAreaHeight) { return historyAreaHeight * kPlotShare; }
