// "Save history": the store's received bytes, exactly as received (markers and sent
// lines are not device bytes and stay out), written to a new file in the folder where
// logs go, named as logs are ("<yyyy-mm-dd_hh-mm-ss>_<port>.log", with "-2", "-3"...
// before ".log" when that name is taken, so that no log is ever appended to). One
// console line tells of it:
//   "Saved the history to <path>"                 on out
//   "Saving the history to <path> failed: <reason>" on err
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "history/history_store.h"
#include "serial/link/arrival_time.h"

// path, or the first of its numbered forms ("-2", "-3"... before the extension) that no
// file has.
std::filesystem::path freeSavePath(const std::filesystem::path& path);

// In folder; true when the file was written whole.
bool saveHistory(const history::HistoryStore& store, const std::filesystem::path& folder, const std::string& port,
                 serial::ArrivalTime now, std::ostream& out, std::ostream& err);
// In the user's log folder.
bool saveHistory(const history::HistoryStore& store, const std::string& port, serial::ArrivalTime now,
                 std::ostream& out, std::ostream& err);
