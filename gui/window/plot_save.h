// "Save plot data": the plot's kept samples as CSV (plot/plot_csv.h) in a new file in
// the folder where logs go, named as logs are but ending ".csv". One console line:
//   "Saved the plot data to <path> (<rows> samples)"  on out
//   "Saving the plot data to <path> failed: <reason>" on err
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "plot/plot_data.h"
#include "serial/link/arrival_time.h"

// In folder; true when the file was written whole.
bool savePlotData(const plot::PlotData& data, const std::filesystem::path& folder, const std::string& port,
                  serial::ArrivalTime now, std::ostream& out, std::ostream& err);
// In the user's log folder.
bool savePlotData(const plot::PlotData& data, const std::string& port, serial::ArrivalTime now, std::ostream& out,
                  std::ostream& err);
