// The log of received bytes, written by the reader as the bytes arrive: every byte
// exactly as received (NUL, CR and invalid UTF-8 included), appended to the file,
// never truncating it. With timestamps each line (a line feed ends one) starts with
// the arrival time of its first byte, as "HH:MM:SS.mmm ". Plain: the owner serialises
// the calls. Times in milliseconds come from one monotonic clock that the owner reads.
//
// Console lines, each written whole:
//   "Logging received bytes to <path>"        on out, when a log starts
//   "Stopped logging to <path>"               on out, when it is closed
//   "Logging to <path> stopped: <reason>"     on err, when a write or flush fails;
//                                             the log is closed and writes nothing more
//   "The log file <path> was deleted or renamed: logging goes on in a new file of that name"
//                                             on err, before bytes go to a file that the
//                                             path no longer names; they go to a new one
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "serial/link/arrival_time.h"

namespace serial {

// Bytes wait in the file's buffer at most this long.
constexpr uint64_t kLogFlushIntervalMs = 250;

class ReceiveLog {
public:
    explicit ReceiveLog(std::ostream& out = std::cout, std::ostream& err = std::cerr);
    ~ReceiveLog();
    ReceiveLog(const ReceiveLog&) = delete;
    ReceiveLog& operator=(const ReceiveLog&) = delete;

    // Starts a log on path, closing the one open before. When the file cannot be
    // opened: false, reason holds the system's text and no line is written.
    bool open(const std::filesystem::path& path, bool timestamps, std::string& reason);
    // Flushes and closes; nothing happens when no log is open.
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // The file of the open log, or of the last one.
    const std::filesystem::path& path() const { return path_; }

    // From the next line on.
    void setTimestamps(bool on) { timestamps_ = on; }

    // Appends count bytes that arrived at arrival. Flushes once bytes have waited
    // kLogFlushIntervalMs since the first write after the last flush.
    void write(const char* bytes, size_t count, uint64_t nowMs, ArrivalTime arrival);
    // The flush for a quiet port: when written bytes have waited long enough.
    void flushIfDue(uint64_t nowMs);
    // When flushIfDue must be called next; nothing when no byte waits.
    std::optional<uint64_t> flushDueAtMs() const;
    // At disconnect and exit.
    void flush();

private:
    void put(const char* bytes, size_t count);
    void writeOut(const char* bytes, size_t count);
    // The path names another file or none: the log goes on in a new file there.
    void followPath();
    void fail(int error);

    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<char[]> buffer_;  // bytes not yet written, kept by the log itself
    size_t buffered_ = 0;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    bool timestamps_ = false;
    bool atLineStart_ = true;
    std::optional<uint64_t> waitingSinceMs_;
};

// The line for a log that could not be started from the window:
// "Logging to <path> could not start: <reason>".
std::string logStartFailureLine(const std::filesystem::path& path, const std::string& reason);

}  // namespace serial
