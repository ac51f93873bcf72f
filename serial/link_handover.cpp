#include "serial/link_handover.h"

#include <iostream>
#include <utility>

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

void LinkHandover::changeState(const std::function<void(LinkSnapshot&)>& change) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(state_);
        wake = wake_;
    }
    if (wake) wake();
}

void LinkHandover::setWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

void LinkHandover::give(std::string bytes, ArrivalTime arrived) {
    if (bytes.empty()) return;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_ += bytes.size();
        queue_.push_back({std::move(bytes), arrived});
        dropOldest();
        if (!wakePending_) {
            wakePending_ = true;
            wake = wake_;
        }
    }
    if (wake) wake();
}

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
        wakePending_ = false;
    }
    if (into.dropped > 0) {
        consoleLine(std::cerr, "useSerial:: Dropped ", into.dropped,
                    " received bytes: the window did not take them in time");
    }
}
