/*
 * Carries received bytes, link events and the link's state between two threads under one mutex.
 * Bytes and events wait in two queues until take empties both in one step, and a wake callback
 * announces that there is something to fetch. Wakes for bytes go through wakeDue, which spaces
 * them out; events and the reader's state changes wake at once. The callback is copied under the
 * lock but called after its release, so it may call back into this class without a deadlock.
 */
#include "serial/link/link_handover.h"

#include <iostream>
#include <utility>

#include "serial/link/console_line.h"

size_t ReceivedBytes::size() const {
    size_t total = 0;
    for (const auto& chunk : chunks) total += chunk.bytes.size();
    return total;
}

LinkSnapshot LinkHandover::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void LinkHandover::publish(const LinkSnapshot& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

void LinkHandover::notePort(serial::PortHandle port) {
    changeState([port](LinkSnapshot& state) {
        state.port = port;
        state.awaitingDevice = false;
        state.connecting = false;
    });
}

void LinkHandover::noteAwaitingDevice() {
    changeState([](LinkSnapshot& state) {
        state.port = serial::kNoPort;
        state.awaitingDevice = true;
    });
}

// Resets the whole state, so the port name and the awaiting and connecting flags go as well.
void LinkHandover::noteConnectionLost() {
    changeState([](LinkSnapshot& state) { state = LinkSnapshot(); });
}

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

// Needs mutex_ held. With an interval of 16 ms and a wake at 100 ms, bytes at 105 ms only set
// wakeHeld_; due() can deliver that wake from 116 ms on.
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

uint32_t LinkHandover::msUntilDue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wakeHeld_ || wakePending_) return serial::kWaitForever;
    const auto due = lastWake_ + wakeInterval_ - Clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due).count();
    // The cast cuts off fractions, so 2.7 ms left becomes 2 and is returned as 3, which keeps the
    // sleep from ending early.
    return ms > 0 ? static_cast<uint32_t>(ms) + 1 : 0;
}

void LinkHandover::due() {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A take since the sleep began has cleared wakeHeld_, and then there is nothing left to
        // announce.
        if (wakeHeld_) wake = wakeDue(Clock::now());
    }
    if (wake) wake();
}

void LinkHandover::give(std::string bytes, ArrivalTime arrived) {
    if (bytes.empty()) return;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the move, which leaves the size of bytes unspecified.
        queued_ += bytes.size();
        queue_.push_back({std::move(bytes), arrived});
        dropOldest();
        wake = wakeDue(Clock::now());
    }
    if (wake) wake();
}

void LinkHandover::tell(LinkEvent event, const std::string& portName, int32_t baudRate, ArrivalTime at) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The position is an absolute chunk number that later drops don't shift: with queueBase_
        // 10 and 3 chunks queued, the event stands before chunk 13.
        events_.push_back({event, portName, baudRate, at, static_cast<size_t>(queueBase_ + queue_.size())});
        wake = wake_;
    }
    if (wake) wake();
}

void LinkHandover::dropOldest() {
    while (queued_ > kQueueLimit) {
        ReceivedChunk& oldest = queue_.front();
        const size_t excess = queued_ - kQueueLimit;
        // When 100 bytes over the limit, an oldest chunk of 300 loses its first 100 and stays; one
        // of 40 goes whole and the loop continues with 60 to drop.
        if (oldest.bytes.size() > excess) {
            oldest.bytes.erase(0, excess);
            queued_ -= excess;
            dropped_ += excess;
            return;
        }
        queued_ -= oldest.bytes.size();
        dropped_ += oldest.bytes.size();
        queue_.pop_front();
        ++queueBase_;
    }
}

void LinkHandover::take(ReceivedBytes& into) {
    into.chunks.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        into.chunks.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        into.events.assign(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
        for (LinkEventNote& note : into.events) {
            // Turns the absolute number into an index in this take: 13 with queueBase_ 10 gives 3.
            // If drops moved the base to 15, the event comes first, at 0.
            note.beforeChunk = note.beforeChunk > queueBase_ ? static_cast<size_t>(note.beforeChunk - queueBase_) : 0;
        }
        // Must precede the clear: the moved-from chunks still count in size().
        queueBase_ += queue_.size();
        queue_.clear();
        events_.clear();
        queued_ = 0;
        into.dropped = dropped_;
        dropped_ = 0;
        wakePending_ = false;
        wakeHeld_ = false;
    }
    if (into.dropped > 0) {
        consoleLine(std::cerr, "useSerial:: Dropped ", into.dropped,
                    " received bytes: the window did not take them in time");
    }
}
