// The plot's kept samples as CSV: a header "sample,time," and the series' labels, then
// one row a sample, oldest first: its number, its arrival time (local,
// "yyyy-mm-dd hh:mm:ss.mmm") and each series' value, empty where the line had none.
// Plain code; no GUI.
#pragma once

#include <cstdint>
#include <ostream>

#include "plot/plot_data.h"

namespace plot {

// The rows written.
uint64_t writePlotCsv(const PlotData& data, std::ostream& out);

}  // namespace plot
