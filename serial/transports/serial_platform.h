// The operations the serial link needs from the operating system, as one table.
// The link's logic is written once against this interface; each system fills the
// whole table in its own file (serial_platform_linux.cpp), and tests hand the link
// the scripted fake (serial_platform_fake.h) instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace serial {

// A port as the platform knows it: wide enough for a descriptor and for a Windows
// handle alike. kNoPort stands for "no port open" (-1 is INVALID_HANDLE_VALUE too).
using PortHandle = std::intptr_t;
constexpr PortHandle kNoPort = -1;

// Line settings in the platform-neutral codes the link uses (those of Windows' DCB):
// parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits 0 one, 1 one and a half, 2 two;
// flowControl 0 none, 1 RTS/CTS, 2 XON/XOFF.
enum ParityCode : uint8_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4 };
enum StopBitsCode : uint8_t { kStopBitsOne = 0, kStopBitsOneAndHalf = 1, kStopBitsTwo = 2 };
enum FlowControlCode : uint8_t { kFlowNone = 0, kFlowHardware = 1, kFlowSoftware = 2 };

struct LineSettings {
    uint32_t baudRate = 0;
    uint8_t byteSize = 8;
    uint8_t parity = kParityNone;
    uint8_t stopBits = kStopBitsOne;
    uint8_t flowControl = kFlowNone;

    // Settings without a rate: framing and flow control alone.
    static LineSettings framing(uint8_t byteSize, uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
        LineSettings line;
        line.byteSize = byteSize;
        line.parity = parity;
        line.stopBits = stopBits;
        line.flowControl = flowControl;
        return line;
    }
    // The framing and flow control, the rate left out.
    bool sameFraming(const LineSettings& other) const {
        return byteSize == other.byteSize && parity == other.parity && stopBits == other.stopBits &&
               flowControl == other.flowControl;
    }
    bool operator==(const LineSettings& other) const { return baudRate == other.baudRate && sameFraming(other); }
    bool operator!=(const LineSettings& other) const { return !(*this == other); }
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

// Wakes the link's reader out of its waits, or stops a write. Signalled from any
// thread; stays signalled.
class ReaderWake {
public:
    virtual ~ReaderWake() = default;
    virtual void signal() = 0;
};

enum class WriteOutcome {
    Done,     // every byte was taken
    Failed,   // the code is left for lastErrorCode()
    Stopped,  // the stop was signalled first
};

enum class InputWait {
    Ready,     // bytes wait, or the port reports what the next status query fails on
    Woken,     // the reader was told to stop
    TimedOut,  // neither came within the time given
};

constexpr uint32_t kWaitForever = UINT32_MAX;

// Every operation that can fail returns false (or kNoPort) and leaves its code for
// lastErrorCode(), which is kept per thread: the window's thread and the reader's
// each see their own last failure.
class SerialPlatform {
public:
    virtual ~SerialPlatform() = default;

    virtual PortHandle openExclusive(const std::string& deviceName) = 0;
    // The same, given up when stop is signalled: an open that can take long (a connect
    // to another machine) ends with it. The system's own ports open at once.
    virtual PortHandle openExclusiveUnlessStopped(const std::string& deviceName, ReaderWake& /*stop*/) {
        return openExclusive(deviceName);
    }
    virtual bool close(PortHandle port) = 0;
    virtual bool readLineSettings(PortHandle port, LineSettings& settings) = 0;
    virtual bool applyLineSettings(PortHandle port, const LineSettings& settings) = 0;
    virtual bool applyTimeouts(PortHandle port, const Timeouts& timeouts) = 0;
    // Empties the driver's input and output queues; never reports failure.
    virtual void purge(PortHandle port) = 0;
    // The status query: how many received bytes are waiting, learnt without waiting.
    virtual bool countWaitingBytes(PortHandle port, uint32_t& waiting) = 0;
    virtual bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) = 0;
    // Writes until every byte is taken, the port's write time-out has passed since the
    // call began (a failure), or stop is signalled; written: the bytes the driver took.
    virtual WriteOutcome write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                               uint32_t& written) = 0;
    virtual uint32_t lastErrorCode() = 0;
    // The system's own code of this moment (GetLastError on Windows), which a line may
    // be specified to show instead of the saved one.
    virtual uint32_t currentErrorCode() = 0;
    virtual std::string errorText(uint32_t code) = 0;
    // Whether a failed open's code says that another holder has the port, rather than
    // that it is missing or may not be opened by this user.
    virtual bool meansPortHeld(uint32_t code) = 0;
    // What the user can do about a failed open, as one console line; empty when there
    // is nothing to add to the system's text.
    virtual std::string openFailureAdvice(const std::string& deviceName, uint32_t code) = 0;
    virtual void sleepMs(uint32_t milliseconds) = 0;
    virtual std::unique_ptr<ReaderWake> makeReaderWake() = 0;
    // Sleeps until bytes wait on port, the port reports a condition that the next
    // status query will fail on (a hang-up), wake is signalled, or timeoutMs have
    // passed (kWaitForever: no limit). A wait that has to take bytes to learn of them
    // (an overlapped read) appends them to taken.
    virtual InputWait awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) = 0;
    // Sleeps milliseconds unless wake is signalled first; false when woken. Goes
    // through the same injectable sleep as sleepMs.
    virtual bool pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) = 0;
    // A monotonic clock in milliseconds, for the link's attempts that are due by time.
    virtual uint64_t nowMs() = 0;
    // Whether a failed status query's code says that the device has gone (unplugged,
    // hung up) rather than that the query itself failed.
    virtual bool meansDeviceGone(uint32_t code) = 0;
    // Raises or lowers DTR and RTS. The lines cannot be set on every port (a pty has
    // none): false with the code then.
    virtual bool setModemLines(PortHandle port, bool dtr, bool rts) = 0;
    // Whether the system's ports may take one and a half stop bits (Windows' may).
    virtual bool offersOneAndHalfStopBits() const = 0;
    // The present serial devices in listing order; false when the list itself cannot be had.
    virtual bool enumerate(std::vector<EnumeratedDevice>& devices) = 0;
};

// The system's own platform, for main to hand to the link: the system's ports, and the
// network ports beside them (network_ports_platform.h). Tests make their own.
SerialPlatform& systemPlatform();
// The system's ports alone, defined by the one platform file the build picks.
SerialPlatform& localSystemPlatform();

}  // namespace serial
