/*
 * Passes the store's received lines to the plot's data in order, with nextLine as the bookmark
 * between calls. startFeed empties the data and sets the bookmark; feedPlot reads on from there
 * and moves it.
 */
#include "plot/plot_feed.h"

#include <algorithm>

namespace plot {

void startFeed(PlotFeed& feed, const history::HistoryStore& store) {
    feed.data.clear();
    feed.storeClears = store.clears();
    const history::LineNumber end = store.endLine();
    // With 250,000 lines held, reading starts 100,000 before the end; with 30 held, at the first
    // of them.
    feed.nextLine = end - std::min<history::LineNumber>(end - store.firstLine(), kKeptSamples);
}

std::optional<std::string> feedPlot(PlotFeed& feed, const history::HistoryStore& store) {
    if (feed.storeClears != store.clears()) {
        feed.data.clear();
        feed.storeClears = store.clears();
    }
    std::optional<std::string> overflow;
    // Lines the ring dropped before they were read are gone for the plot too.
    for (history::LineNumber number = std::max(feed.nextLine, store.firstLine()); number < store.endLine(); ++number) {
        const history::LineInfo info = store.line(number);
        // Stops before nextLine moves past the open line, so that the next step looks at it again.
        if (info.kind == history::LineKind::Received && info.open) break;
        feed.nextLine = number + 1;
        if (info.kind != history::LineKind::Received) continue;
        const int64_t time = info.arrived.time_since_epoch().count();
        std::optional<std::string> told = feed.data.addLine(store.lineView(number, feed.scratch), time);
        if (told) overflow = std::move(told);
    }
    return overflow;
}

std::string seriesOverflowLine(const std::string& label) {
    return "The plot shows " + std::to_string(kMaxSeries) + " series: \"" + label +
           "\" and any later new label are not plotted";
}

}  // namespace plot
