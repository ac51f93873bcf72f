/*
 * Builds the path of a new log from a folder, the local start time and the port's name, and makes
 * the folder but not the file. The newLogPath without a folder only picks one under the user's
 * documents and passes on to the other. Both leave path untouched when they fail.
 */
#include "serial/capture/log_location.h"

#include <cstdio>
#include <system_error>

#include "serial/capture/documents_folder.h"
#include "serial/capture/local_time.h"

namespace serial {

namespace {

constexpr size_t kPortPartMaxBytes = 64;

bool isSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

}  // namespace

std::string portFileNamePart(const std::string& port) {
    const size_t slash = port.find_last_of("/\\");
    std::string part = slash == std::string::npos ? port : port.substr(slash + 1);
    // The cut may split a UTF-8 character, but its bytes become '_' below anyway.
    if (part.size() > kPortPartMaxBytes) part.resize(kPortPartMaxBytes);
    for (char& c : part) {
        if (!isSafe(c)) c = '_';
    }
    // find_first_not_of also gives npos for an empty part, which "/dev/" leaves.
    if (part.find_first_not_of('.') == std::string::npos) return "port";
    return part;
}

std::string logFileName(ArrivalTime started, const std::string& port) {
    std::tm local{};
    // floor rounds down before 1970 too, where a duration_cast would round toward zero.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(started.time_since_epoch()).count();
    // Stays as the stamp when the time cannot be converted.
    char stamp[80] = "0000-00-00_00-00-00";
    if (toLocalTime(static_cast<std::time_t>(seconds), local)) {
        // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give "2024-01".
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    }
    return std::string(stamp) + "_" + portFileNamePart(port) + ".log";
}

bool newLogPath(const std::filesystem::path& folder, const std::string& port, ArrivalTime started,
                std::filesystem::path& path, std::string& reason) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        reason = "cannot make the folder " + folder.u8string() + ": " + error.message();
        return false;
    }
    path = folder / logFileName(started, port);
    return true;
}

bool newLogPath(const std::string& port, ArrivalTime started, std::filesystem::path& path, std::string& reason) {
    const std::filesystem::path documents = documentsFolder();
    if (documents.empty()) {
        reason = "the system names no documents folder";
        return false;
    }
    return newLogPath(documents / kLogFolderName, port, started, path, reason);
}

}  // namespace serial
