// The log file as the link keeps it: written by the reader as bytes arrive, started and
// stopped from the window. It has a lock of its own, apart from the hand-over's, so that
// a slow disk holds up only the reader; what the window asks every frame (whether a log
// is open, and its file) is kept beside it under a lock that no write holds. A start or
// a stop waits for a write in progress; a change of timestamps does not.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "serial/link/arrival_time.h"
#include "serial/capture/receive_log.h"

class LinkLog {
public:
    // From the window.
    bool start(const std::filesystem::path& path, bool timestamps, std::string& reason);
    void stop();
    bool logging() const;
    // The file of the open log, or of the last one.
    std::filesystem::path path() const;
    // From the next line the reader writes.
    void setTimestamps(bool on) { timestamps_ = on; }

    // From the reader.
    void write(const char* bytes, size_t count, serial::ArrivalTime arrived);
    // How long the reader may sleep before bytes in the log's buffer are due on disk.
    uint32_t msUntilFlush() const;
    void flushIfDue();
    // At disconnect and exit.
    void flush();

private:
    // After every change of the file, with fileMutex_ held.
    void showState();

    mutable std::mutex fileMutex_;
    serial::ReceiveLog log_;
    std::atomic<bool> timestamps_{false};

    mutable std::mutex shownMutex_;
    bool shownOpen_ = false;
    std::filesystem::path shownPath_;
};
