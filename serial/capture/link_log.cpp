/*
 * Guards a ReceiveLog with fileMutex_ and copies its open state and path out under shownMutex_, so
 * that logging() and path() do not wait for the disk. Whatever opens or closes the file calls
 * showState() before it releases fileMutex_. Where both locks are held, fileMutex_ is taken first;
 * the other order could deadlock.
 */
#include "serial/capture/link_log.h"

#include "serial/transports/serial_platform.h"

namespace {

uint64_t monotonicMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

bool LinkLog::start(const std::filesystem::path& path, bool timestamps, std::string& reason) {
    std::lock_guard<std::mutex> lock(fileMutex_);
    timestamps_ = timestamps;
    const bool opened = log_.open(path, timestamps, reason);
    // Also after a failed open, since open() has closed the earlier log by then.
    showState();
    return opened;
}

void LinkLog::stop() {
    std::lock_guard<std::mutex> lock(fileMutex_);
    log_.close();
    showState();
}

void LinkLog::showState() {
    std::lock_guard<std::mutex> lock(shownMutex_);
    shownOpen_ = log_.isOpen();
    shownPath_ = log_.path();
}

bool LinkLog::logging() const {
    std::lock_guard<std::mutex> lock(shownMutex_);
    return shownOpen_;
}

std::filesystem::path LinkLog::path() const {
    std::lock_guard<std::mutex> lock(shownMutex_);
    return shownPath_;
}

void LinkLog::write(const char* bytes, size_t count, serial::ArrivalTime arrived) {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (!log_.isOpen()) return;
    // A change of timestamps only sets the atomic; the log takes it over here, before its next
    // bytes.
    log_.setTimestamps(timestamps_);
    log_.write(bytes, count, monotonicMs(), arrived);
    // A failed write has closed it.
    if (!log_.isOpen()) showState();
}

uint32_t LinkLog::msUntilFlush() const {
    std::lock_guard<std::mutex> lock(fileMutex_);
    const std::optional<uint64_t> due = log_.flushDueAtMs();
    if (!due) return serial::kWaitForever;
    const uint64_t now = monotonicMs();
    // Due at 1250 and asked at 1100, the answer is 150. A due time already past gives 0, as the
    // unsigned difference would wrap.
    return *due > now ? static_cast<uint32_t>(*due - now) : 0;
}

void LinkLog::flushIfDue() {
    std::lock_guard<std::mutex> lock(fileMutex_);
    log_.flushIfDue(monotonicMs());
    if (!log_.isOpen()) showState();
}

void LinkLog::flush() {
    std::lock_guard<std::mutex> lock(fileMutex_);
    log_.flush();
    if (!log_.isOpen()) showState();
}
