/*
 * Passes received bytes and the link's state between threads under a single mutex. give() feeds
 * each arrival to the capture, the log and a bounded queue, and take() empties that queue in one
 * go. A wake callback tells the consumer to come: after one wake no further one goes out for data
 * until take() runs, and wakes that fall inside the interval are held for wakeIfHeld(). Changes of
 * link state wake at once, outside that pacing. Callbacks are copied under the lock and run after
 * it is released.
 */
#include "serial/link_handover.h"

#include <iostream>
#include <utility>

namespace {

// Steady time, so a change of the wall clock moves no flush deadline; writes, flush checks and
// waits all have to use this same base.
uint64_t monotonicMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

#include "serial/console_line.h"

size_t ReceivedBytes::size() const {
    size_t total = 0;
    for (const auto& chunk : chunks) total += chunk.bytes.size();
    return total;
}

LinkSnapshot LinkHandover::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

// Replaces the whole state without a wake, unlike the note methods, which go through
// changeState().
void LinkHandover::publish(const LinkSnapshot& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

void LinkHandover::notePort(serial::PortHandle port) {
    changeState([port](LinkSnapshot& state) {
        state.port = port;
        state.awaitingDevice = false;
    });
}

void LinkHandover::noteAwaitingDevice() {
    changeState([](LinkSnapshot& state) {
        state.port = serial::kNoPort;
        state.awaitingDevice = true;
    });
}

void LinkHandover::noteConnectionLost() {
    changeState([](LinkSnapshot& state) { state = LinkSnapshot(); });
}

// The wake runs once the lock is gone, so the callback may call snapshot() or take() without
// deadlocking on the mutex.
void LinkHandover::changeState(const std::function<void(LinkSnapshot&)>& change) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(state_);
        wake = wake_;
    }
    if (wake) wake();
}

void LinkHandover::setWake(std::function<void()> wake, std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
    wakeInterval_ = interval;
}

// The caller must hold mutex_ and call the returned function after releasing it. A null result
// means nothing to call: no callback, one still unanswered by take(), or one too early, which is
// marked as held.
std::function<void()> LinkHandover::wakeDue(Clock::time_point now) {
    if (wakePending_ || !wake_) return nullptr;
    if (now - lastWake_ < wakeInterval_) {
        wakeHeld_ = true;
        return nullptr;
    }
    wakePending_ = true;
    wakeHeld_ = false;
    lastWake_ = now;
    return wake_;
}

uint32_t LinkHandover::msUntilHeldWake() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wakeHeld_ || wakePending_) return serial::kWaitForever;
    const auto due = lastWake_ + wakeInterval_ - Clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due).count();
    // The cast cuts fractions off, so 5.4 ms left becomes 5 and then 6; without the added one a
    // timed wait could end before the wake is due.
    return ms > 0 ? static_cast<uint32_t>(ms) + 1 : 0;
}

void LinkHandover::wakeIfHeld() {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (wakeHeld_) wake = wakeDue(Clock::now());
    }
    if (wake) wake();
}

void LinkHandover::give(std::string bytes, ArrivalTime arrived) {
    if (bytes.empty()) return;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        capture_.append(bytes.data(), bytes.size(), arrived);
        log_.write(bytes.data(), bytes.size(), monotonicMs(), arrived);
        // The size is counted before the move below empties the string, and the capture and log
        // have read it by then.
        queued_ += bytes.size();
        queue_.push_back({std::move(bytes), arrived});
        dropOldest();
        wake = wakeDue(Clock::now());
    }
    if (wake) wake();
}

// Needs mutex_ held and queued_ equal to the sum of the chunk sizes. With a limit of 1000 and 1100
// queued, a first chunk of 60 goes whole, then the next, of 300, loses its first 40 bytes.
void LinkHandover::dropOldest() {
    while (queued_ > kQueueLimit) {
        ReceivedChunk& oldest = queue_.front();
        const size_t excess = queued_ - kQueueLimit;
        if (oldest.bytes.size() > excess) {
            oldest.bytes.erase(0, excess);
            queued_ -= excess;
            dropped_ += excess;
            return;
        }
        queued_ -= oldest.bytes.size();
        dropped_ += oldest.bytes.size();
        queue_.pop_front();
    }
}

void LinkHandover::take(ReceivedBytes& into) {
    into.chunks.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        into.chunks.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        queued_ = 0;
        into.dropped = dropped_;
        dropped_ = 0;
        // Lets the next give() wake again; held wakes are void too, as their bytes have just been
        // taken.
        wakePending_ = false;
        wakeHeld_ = false;
    }
    if (into.dropped > 0) {
        consoleLine(std::cerr, "useSerial:: Dropped ", into.dropped,
                    " received bytes: the window did not take them in time");
    }
}

bool LinkHandover::startLog(const std::filesystem::path& path, bool timestamps, std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.open(path, timestamps, reason);
}

void LinkHandover::stopLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.close();
}

bool LinkHandover::logging() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.isOpen();
}

std::filesystem::path LinkHandover::logPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.path();
}

void LinkHandover::setLogTimestamps(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.setTimestamps(on);
}

uint32_t LinkHandover::msUntilLogFlush() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::optional<uint64_t> due = log_.flushDueAtMs();
    if (!due) return serial::kWaitForever;
    const uint64_t now = monotonicMs();
    // A deadline already past gives 0, which also keeps the unsigned subtraction from wrapping.
    return *due > now ? static_cast<uint32_t>(*due - now) : 0;
}

void LinkHandover::flushLogIfDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.flushIfDue(monotonicMs());
}

void LinkHandover::flushLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.flush();
}

serial::CaptureSpan LinkHandover::captured(size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return capture_.newest(count);
}

// Bytes still queued for take() and those in the log are untouched.
void LinkHandover::clearCapture() {
    std::lock_guard<std::mutex> lock(mutex_);
    capture_.clear();
}
