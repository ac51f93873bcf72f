/*
 * Switches the plot on and off and passes new history lines to its feed, telling on out of a label
 * that found no series.
 */
#include "gui/views/plot_panel.h"

#include "serial/link/console_line.h"
#include "serial/link/device_text.h"

void setPlot(PlotPanel& panel, const history::HistoryStore& store, bool on) {
    panel.on = on;
    // The view and traces start afresh either way, so no zoom, pause or hidden series outlasts a
    // switch.
    panel.view = plot::PlotView();
    panel.traces = {};
    if (on) {
        plot::startFeed(panel.feed, store);
    } else {
        panel.feed = plot::PlotFeed();
    }
}

void feedPlotPanel(PlotPanel& panel, const history::HistoryStore& store, std::ostream& out) {
    if (!panel.on) return;
    const std::optional<std::string> overflow = plot::feedPlot(panel.feed, store);
    // A device's label may hold control bytes: one console line stays one line.
    if (overflow) consoleLine(out, plot::seriesOverflowLine(serial::safeDescription(*overflow)));
}
