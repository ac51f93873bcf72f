// What the serial link needs of the operating system beside its ports: the types the
// ports' transports share (transport.h) and the system's services. Each system fills
// them in its own file (serial_platform_linux.cpp), and tests hand the link the
// scripted fake (serial_platform_fake.h) instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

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

// What is left of the system once its ports are open: the clock, the sleeps and the
// wakes that stop the link's waits.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    virtual void sleepMs(uint32_t milliseconds) = 0;
    virtual std::unique_ptr<ReaderWake> makeReaderWake() = 0;
    // Sleeps milliseconds unless wake is signalled first; false when woken. Goes
    // through the same injectable sleep as sleepMs.
    virtual bool pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) = 0;
    // A monotonic clock in milliseconds, for the link's attempts that are due by time.
    virtual uint64_t nowMs() = 0;
};

class PortOpener;
class PortDirectory;

// What the link is given of a system: its services, the opener of its ports (chosen
// from each port's name) and the directory that lists them. A platform that is all
// three (the fake, the system's own) stands for itself.
struct SerialSystem {
    template <typename Platform, std::enable_if_t<std::is_base_of<SystemServices, Platform>::value, int> = 0>
    SerialSystem(Platform& platform) : services(platform), ports(platform), directory(platform) {}
    SerialSystem(SystemServices& services, PortOpener& ports, PortDirectory& directory)
        : services(services), ports(ports), directory(directory) {}

    SystemServices& services;
    PortOpener& ports;
    PortDirectory& directory;
};

// The system's own, for main to hand to the link: the system's ports, and the network
// ports beside them (port_opener.h). Tests make their own.
SerialSystem systemPlatform();

}  // namespace serial
