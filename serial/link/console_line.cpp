/*
 * Writes and flushes a line under one process-wide lock.
 */
#include "serial/link/console_line.h"

#include <mutex>

namespace {

// Built on first use, so static constructors may write too.
std::mutex& consoleMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void writeConsoleLine(std::ostream& stream, const std::string& line) {
    std::lock_guard<std::mutex> lock(consoleMutex());
    stream.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream.flush();
}
