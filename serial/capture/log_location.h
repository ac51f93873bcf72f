// Where "Start logging" puts a log: <documents>/Serial Monitor/ (documents_folder.h),
// in a file named "<yyyy-mm-dd_hh-mm-ss>_<port>.log" after the local time it starts.
#pragma once

#include <filesystem>
#include <string>

#include "serial/link/arrival_time.h"

namespace serial {

constexpr const char* kLogFolderName = "Serial Monitor";

// The port's name as one safe part of a file name: the last part of its path
// ("/dev/ttyUSB0" gives "ttyUSB0", "\\.\COM10" gives "COM10"), every byte but ASCII
// letters, digits, '-', '_' and '.' made '_', at most 64 bytes; "port" when nothing
// is left or only dots.
std::string portFileNamePart(const std::string& port);
std::string logFileName(ArrivalTime started, const std::string& port);

// The path of a new log in folder, which is made if missing; false with the reason
// when it cannot be.
bool newLogPath(const std::filesystem::path& folder, const std::string& port, ArrivalTime started,
                std::filesystem::path& path, std::string& reason);
// The same in the user's own log folder.
bool newLogPath(const std::string& port, ArrivalTime started, std::filesystem::path& path, std::string& reason);

}  // namespace serial
