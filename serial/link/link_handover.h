// What the link's reader thread and the window's thread share, behind one lock: the
// link's state as the window may show it, and the queue of bytes received and not yet
// taken, with what the link did between them (connected, unplugged, ...). Nothing else
// crosses between the two threads but the log file, which has a lock of its own
// (link_log.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "serial/link/arrival_time.h"
#include "serial/link/byte_sink.h"
#include "serial/transports/serial_platform.h"

struct LinkSnapshot {
    bool connected = false;
    // The device has gone: no port is open, yet the link counts as connected to
    // portName and opens that name again by itself once it is back.
    bool awaitingDevice = false;
    serial::PortHandle port = serial::kNoPort;
    std::string portName;
    // A port on another machine whose connect the reader is still making: counted as
    // connected (Disconnect ends it), no port open yet.
    bool connecting = false;

    bool operator==(const LinkSnapshot& other) const {
        return connected == other.connected && awaitingDevice == other.awaitingDevice && port == other.port &&
               portName == other.portName && connecting == other.connecting;
    }
    bool operator!=(const LinkSnapshot& other) const { return !(*this == other); }
};

using serial::ArrivalTime;

// Bytes as one read brought them, with the time they arrived.
struct ReceivedChunk {
    std::string bytes;
    ArrivalTime arrived;
};

// What the link did, in order with the bytes: the window's history marks it.
enum class LinkEvent : uint8_t {
    Connected,     // a connect, or the first open of a port that was waited for
    Unplugged,     // the device went; the link waits for it
    Reconnected,   // it came back and is open again
    Disconnected,  // by the user, or the link gave up on a device that came back unusable
};

struct LinkEventNote {
    LinkEvent event = LinkEvent::Connected;
    std::string portName;
    int32_t baudRate = 0;
    ArrivalTime at;
    size_t beforeChunk = 0;  // it came before this chunk of the same take (or after them all)
};

struct ReceivedBytes {
    std::vector<ReceivedChunk> chunks;
    std::vector<LinkEventNote> events;  // in order
    uint64_t dropped = 0;  // oldest bytes lost because the window fell behind

    size_t size() const;
};

class LinkHandover : public serial::ByteSink {
public:
    // Past this many bytes waiting for the window, the oldest ones are dropped.
    static constexpr size_t kQueueLimit = 16u << 20;

    LinkSnapshot snapshot() const;
    void publish(const LinkSnapshot& state);
    // The reader's side: the state changes it makes itself, each waking the window.
    void notePort(serial::PortHandle port);
    void noteAwaitingDevice();
    void noteConnectionLost();

    // wake is called at most once per interval while the window has not taken what
    // woke it: a stream of small reads costs the window one wake-up a frame.
    void setWake(std::function<void()> wake, std::chrono::milliseconds interval);
    // From the reader: queues the bytes and wakes the window, unless a wake-up is on its
    // way or came less than an interval ago; then the wake is held back.
    void give(std::string bytes, ArrivalTime arrived) override;
    // What the link did, queued after the bytes given before it; wakes the window.
    void tell(LinkEvent event, const std::string& portName, int32_t baudRate, ArrivalTime at);
    // How long the reader may sleep before a held-back wake is due; kWaitForever when
    // none is held back.
    uint32_t msUntilDue() const override;
    // From the reader: the wake held back, now that its time has come.
    void due() override;

    // From the window: everything queued, and the count of what was dropped since the
    // last take, which it also tells in one console line.
    void take(ReceivedBytes& into);

private:
    void changeState(const std::function<void(LinkSnapshot&)>& change);
    void dropOldest();

    mutable std::mutex mutex_;
    LinkSnapshot state_;
    std::deque<ReceivedChunk> queue_;
    uint64_t queueBase_ = 0;  // chunks that have left the queue: the number of queue_.front()
    std::deque<LinkEventNote> events_;  // beforeChunk counts as queueBase_ does
    size_t queued_ = 0;
    uint64_t dropped_ = 0;
    using Clock = std::chrono::steady_clock;
    // Under the lock; returns the wake to call once it is released, if one is due.
    std::function<void()> wakeDue(Clock::time_point now);

    bool wakePending_ = false;  // woken, and the window has not taken yet
    bool wakeHeld_ = false;     // bytes came too soon after the last wake
    Clock::time_point lastWake_;
    std::chrono::milliseconds wakeInterval_{0};
    std::function<void()> wake_;
};
