// The plot above the history's text: its samples fed from the store, what it shows,
// and what the user is doing with the pointer. Plain state and decisions; the drawing
// is plot_panel_view.cpp.
#pragma once

#include <array>
#include <ostream>
#include <vector>

#include "gui/drawing/gl_lines.h"
#include "history/history_store.h"
#include "plot/decimate.h"
#include "plot/plot_feed.h"
#include "plot/plot_view.h"
#include "plot/polyline_thinning.h"
#include "plot/series_trace.h"

struct PlotPanel {
    bool on = false;  // "Plot": the history area splits, the plot above the text
    plot::PlotFeed feed;
    plot::PlotView view;
    std::array<plot::SeriesTrace, plot::kMaxSeries> traces;  // each series' line, by index
    std::vector<plot::ScreenPoint> screenPoints;  // a series' line of the frame, kept for its storage
    GlLines lines;  // the series' lines of the frame, where the GL draws them
};

// On, the plot starts from the store's newest lines; off, it keeps nothing.
void setPlot(PlotPanel& panel, const history::HistoryStore& store, bool on);
// Reads the lines completed since the last step while the plot is on; a label past the
// last series is told on out, once.
void feedPlotPanel(PlotPanel& panel, const history::HistoryStore& store, std::ostream& out);
