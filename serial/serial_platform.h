// The operations the serial link needs from the operating system, as one table.
// The link's logic is written once against this interface; each system fills the
// whole table in its own file (serial_platform_linux.cpp), and tests install the
// scripted fake (serial_platform_fake.h) in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace serial {

// A port as the platform knows it: wide enough for a descriptor and for a Windows
// handle alike. kNoPort stands for "no port open" (-1 is INVALID_HANDLE_VALUE too).
using PortHandle = std::intptr_t;
constexpr PortHandle kNoPort = -1;

// Line settings in the platform-neutral codes the link uses:
// parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits 0 one, 1 one and a half, 2 two.
struct LineSettings {
    uint32_t baudRate = 0;
    uint8_t byteSize = 8;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
};

struct Timeouts {
    uint32_t readIntervalMs = 0;
    uint32_t readTotalConstantMs = 0;
    uint32_t writeTotalConstantMs = 0;
};

// The longest friendly name the link keeps: a 260-byte buffer less its terminating zero.
constexpr size_t kFriendlyNameMaxBytes = 259;

// One present serial device: its friendly name, or the code of the failure to build it.
struct EnumeratedDevice {
    bool hasFriendlyName = false;
    std::string friendlyName;
    uint32_t errorCode = 0;
};

// Every operation that can fail returns false (or kNoPort) and leaves its code
// for lastErrorCode().
class SerialPlatform {
public:
    virtual ~SerialPlatform() = default;

    virtual PortHandle openExclusive(const std::string& deviceName) = 0;
    virtual bool close(PortHandle port) = 0;
    virtual bool readLineSettings(PortHandle port, LineSettings& settings) = 0;
    virtual bool applyLineSettings(PortHandle port, const LineSettings& settings) = 0;
    virtual bool applyTimeouts(PortHandle port, const Timeouts& timeouts) = 0;
    // Empties the driver's input and output queues; never reports failure.
    virtual void purge(PortHandle port) = 0;
    // The status query: how many received bytes are waiting, learnt without waiting.
    virtual bool countWaitingBytes(PortHandle port, uint32_t& waiting) = 0;
    virtual bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) = 0;
    virtual bool write(PortHandle port, const void* buffer, uint32_t length) = 0;
    virtual uint32_t lastErrorCode() = 0;
    virtual std::string errorText(uint32_t code) = 0;
    virtual void sleepMs(uint32_t milliseconds) = 0;
    // Waits at most timeoutMs for received bytes. True as soon as bytes are waiting, or
    // the port reports a condition that the next status query will fail on (a hang-up);
    // false when the time passed without either.
    virtual bool waitForInput(PortHandle port, uint32_t timeoutMs) = 0;
    // One of the link's own pauses, milliseconds long in all, during which onInput is
    // called whenever bytes are waiting on port, so that the port stays drained while
    // the program waits. Goes through the same (injectable) sleep as sleepMs.
    virtual void pauseWatching(PortHandle port, uint32_t milliseconds, const std::function<void()>& onInput) = 0;
    // A monotonic clock in milliseconds, for the link's attempts that are due by time.
    virtual uint64_t nowMs() = 0;
    // Whether a failed status query's code says that the device has gone (unplugged,
    // hung up) rather than that the query itself failed.
    virtual bool meansDeviceGone(uint32_t code) = 0;
    // The present serial devices in listing order; false when the list itself cannot be had.
    virtual bool enumerate(std::vector<EnumeratedDevice>& devices) = 0;
};

// The platform the link uses: the system's own unless a test has installed another.
SerialPlatform& activePlatform();
// The system's own platform; defined by the one platform file the build picks.
SerialPlatform& systemPlatform();
// Installs a platform for tests; nullptr puts the system's own back.
void installPlatform(SerialPlatform* platform);

}  // namespace serial
