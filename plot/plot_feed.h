// The plot fed from the history store: each received line once it is whole (an open
// line waits for its LF, however many reads it came in), marker and sent lines aside.
// Lines the plot has not read yet are read on the next step; a clear of the store
// clears the plot. Plain code; no GUI.
#pragma once

#include <optional>
#include <string>

#include "history/history_store.h"
#include "plot/plot_data.h"

namespace plot {

struct PlotFeed {
    PlotData data;
    history::LineNumber nextLine = 0;  // the first store line not read yet
    uint64_t storeClears = 0;          // the store's clears() when it was read last
    std::string scratch;
};

// Starts reading at the store's newest lines, at most the samples a series keeps.
void startFeed(PlotFeed& feed, const history::HistoryStore& store);
// Reads the lines completed since the last step. Returns the label that found no room
// among the series, the first time one does since the clear.
std::optional<std::string> feedPlot(PlotFeed& feed, const history::HistoryStore& store);

// The console line for a label past the last series.
std::string seriesOverflowLine(const std::string& label);

}  // namespace plot
