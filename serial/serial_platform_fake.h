// A scripted stand-in for the operating system's serial calls, for tests.
// Devices are added by name; any operation can be made to fail with a chosen code,
// once, at a later call, or always. Every call, every sleep and every written byte
// is recorded so that a test can check what the link asked of the system.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "serial/serial_platform.h"

namespace serial {

enum class PlatformOp {
    OpenExclusive,
    Close,
    ReadLineSettings,
    ApplyLineSettings,
    ApplyTimeouts,
    Purge,
    CountWaitingBytes,
    Read,
    Write,
    WaitForInput,
    Enumerate
};

class FakeSerialPlatform : public SerialPlatform {
public:
    // Codes the fake reports on its own, in the errno numbering.
    static constexpr uint32_t kNoSuchDevice = 2;  // ENOENT
    static constexpr uint32_t kBadHandle = 9;     // EBADF
    static constexpr uint32_t kDeviceBusy = 16;   // EBUSY
    static constexpr uint32_t kDeviceGone = 5;    // EIO: what a hung-up line reports

    // Openable by deviceName (e.g. "COM1"), listed by enumerate with friendlyName.
    void addDevice(const std::string& deviceName, const std::string& friendlyName);
    // A listed device whose friendly name cannot be had: enumerate reports code for it.
    void addUnnamedDevice(uint32_t code);
    // Unplugs the device: it is neither listed nor openable any more.
    void removeDevice(const std::string& deviceName);

    void failNext(PlatformOp op, uint32_t code);
    // The nth call of op from now fails with code (1 is the next call).
    void failNth(PlatformOp op, uint32_t nth, uint32_t code);
    void failAlways(PlatformOp op, uint32_t code);
    // Cancels every failure scripted for op.
    void succeed(PlatformOp op);
    // The text errorText gives for code; codes without one give empty text.
    void setErrorText(uint32_t code, const std::string& text);

    // Bytes waiting on the open port.
    void queueInput(const std::string& bytes);
    // Bytes that arrive during the next pause (sleep or pauseWatching) of the link.
    void queueInputDuringNextPause(const std::string& bytes);
    // Moves the fake clock on; sleeps, pauses and waits that time out move it too.
    void advanceClock(uint64_t milliseconds) { clockMs_ += milliseconds; }

    const std::string& written() const { return written_; }
    const std::vector<uint32_t>& sleeps() const { return sleeps_; }
    const std::vector<PlatformOp>& calls() const { return calls_; }
    size_t callCount(PlatformOp op) const;
    bool isOpen(const std::string& deviceName) const;
    // The settings and time-outs most recently applied to any port.
    const LineSettings& appliedLineSettings() const { return appliedLineSettings_; }
    const Timeouts& appliedTimeouts() const { return appliedTimeouts_; }

    PortHandle openExclusive(const std::string& deviceName) override;
    // A failing close still releases the device, as a failed close(2) does on Linux.
    bool close(PortHandle port) override;
    bool readLineSettings(PortHandle port, LineSettings& settings) override;
    bool applyLineSettings(PortHandle port, const LineSettings& settings) override;
    bool applyTimeouts(PortHandle port, const Timeouts& timeouts) override;
    void purge(PortHandle port) override;
    bool countWaitingBytes(PortHandle port, uint32_t& waiting) override;
    bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) override;
    bool write(PortHandle port, const void* buffer, uint32_t length) override;
    uint32_t lastErrorCode() override { return lastError_; }
    std::string errorText(uint32_t code) override;
    void sleepMs(uint32_t milliseconds) override;
    // Returns at once: true when input is queued, else false after moving the clock on.
    bool waitForInput(PortHandle port, uint32_t timeoutMs) override;
    // Recorded among the sleeps; onInput runs once when input is waiting on an open port.
    void pauseWatching(PortHandle port, uint32_t milliseconds, const std::function<void()>& onInput) override;
    uint64_t nowMs() override { return clockMs_; }
    // EIO, ENXIO and ENODEV, as on Linux.
    bool meansDeviceGone(uint32_t code) override;
    bool enumerate(std::vector<EnumeratedDevice>& devices) override;

private:
    struct Device {
        std::string name;
        EnumeratedDevice listing;
        PortHandle openHandle = kNoPort;
        LineSettings lineSettings{9600, 8, 0, 0};
    };
    struct ScriptedFailure {
        uint32_t callsLeft;
        uint32_t code;
    };

    // Records the call and tells whether a scripted failure hits it (setting the code).
    bool callFails(PlatformOp op);
    bool fail(uint32_t code);
    Device* openDevice(PortHandle port);

    std::vector<Device> devices_;
    std::map<PlatformOp, std::vector<ScriptedFailure>> pendingFailures_;
    std::map<PlatformOp, uint32_t> permanentFailures_;
    std::map<uint32_t, std::string> errorTexts_;
    std::string input_;
    std::string inputDuringPause_;
    uint64_t clockMs_ = 0;
    std::string written_;
    std::vector<uint32_t> sleeps_;
    std::vector<PlatformOp> calls_;
    LineSettings appliedLineSettings_;
    Timeouts appliedTimeouts_;
    uint32_t lastError_ = 0;
    PortHandle nextHandle_ = 100;
};

// Installs a platform for the scope of a test and puts the system's own back afterwards.
class ScopedPlatform {
public:
    explicit ScopedPlatform(SerialPlatform& platform) { installPlatform(&platform); }
    ~ScopedPlatform() { installPlatform(nullptr); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;
};

}  // namespace serial
