// What tests on real ports need of a link of their own, on any system: its sleeps and
// pauses recorded and cut short, its reader made observable, what it hands over
// collected with a deadline, and its state awaited. Header only: the tests that use
// it link serial.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/transports/serial_platform.h"
#include "serial/link/use_serial.h"

namespace test_support {

// Records every sleep of the window and every pause of the reader, each cut to a
// short real sleep: an instant one would make the reader's retry loops spin. The
// thread that made the recorder counts as the window's.
class PauseRecorder {
public:
    PauseRecorder() : windowThread_(std::this_thread::get_id()) {}

    // The sleep to inject; the recorder must outlive the platform it is given to.
    std::function<void(uint32_t)> sleep() {
        return [this](uint32_t milliseconds) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                (std::this_thread::get_id() == windowThread_ ? windowSleeps_ : readerPauses_).push_back(milliseconds);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }
    std::vector<uint32_t> windowSleeps() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return windowSleeps_;
    }
    std::vector<uint32_t> readerPauses() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return readerPauses_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        windowSleeps_.clear();
        readerPauses_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::thread::id windowThread_;
    std::vector<uint32_t> windowSleeps_;
    std::vector<uint32_t> readerPauses_;
};

// A system's platform with the reader in view: how many waits for input it has
// begun, and a gate that, while closed, holds it after a wait has ended and before it
// looks at the port, so that a test can let bytes pile up first.
template <typename Platform>
class ObservedPlatform : public Platform {
public:
    using Platform::Platform;

    serial::InputWait awaitInput(serial::PortHandle port, serial::ReaderWake& wake, uint32_t timeoutMs,
                                 std::string& taken) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++waitsBegun_;
        }
        changed_.notify_all();
        const serial::InputWait outcome = Platform::awaitInput(port, wake, timeoutMs, taken);
        if (outcome == serial::InputWait::Ready) {
            std::unique_lock<std::mutex> lock(mutex_);
            const uint64_t release = releases_;
            if (!gateOpen_) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return releases_ != release; });
                held_ = false;
            }
        }
        return outcome;
    }

    size_t waitsBegun() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return waitsBegun_;
    }
    // Until the reader has begun more than `than` waits: it has done all it had to do
    // and sleeps on the port again. False after timeoutMs.
    bool waitUntilWaitsBegun(size_t than, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return waitsBegun_ > than; });
    }
    void closeGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = false;
    }
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            gateOpen_ = true;
            ++releases_;
        }
        changed_.notify_all();
    }
    bool waitUntilHeldAtGate(int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    size_t waitsBegun_ = 0;
    bool gateOpen_ = true;
    bool held_ = false;
    uint64_t releases_ = 0;
};

// What the link hands over until at least count bytes have come or timeoutMs has
// passed; bytes that come with the last of them are kept, so an extra byte shows.
inline std::string receiveFrom(useSerial& link, size_t count, int timeoutMs) {
    std::string received;
    ReceivedBytes taken;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        link.takeReceived(taken);
        for (const auto& chunk : taken.chunks) received += chunk.bytes;
        if (received.size() >= count || std::chrono::steady_clock::now() >= deadline) return received;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Until the link's state satisfies done, at most timeoutMs.
inline bool waitForLink(const useSerial& link, const std::function<bool(const LinkSnapshot&)>& done,
                        int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(link.snapshot())) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace test_support
