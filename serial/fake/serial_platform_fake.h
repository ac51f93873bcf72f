// A scripted stand-in for the operating system's serial calls, for tests.
// Devices are added by name; any operation can be made to fail with a chosen code,
// once, at a later call, or always. Every call, every sleep and every written byte
// is recorded so that a test can check what the link asked of the system.
// The link's reader thread calls it too: every operation takes one lock, and the
// reader's waits end only when the test lets them (input queued, the clock moved on),
// so that a test can wait until the reader is parked and then look.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "serial/ports/port_directory.h"
#include "serial/transports/system_ports.h"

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
    SetModemLines,
    WaitForInput,  // scripted "failures" wake the reader with nothing waiting
    Enumerate
};

class FakeSerialPlatform : public SystemServices, public SystemPorts, public PortDirectory {
public:
    // Codes the fake reports on its own, in the errno numbering.
    static constexpr uint32_t kNoSuchDevice = 2;  // ENOENT
    static constexpr uint32_t kBadHandle = 9;     // EBADF
    static constexpr uint32_t kDeviceBusy = 16;   // EBUSY
    static constexpr uint32_t kNoPermission = 13;  // EACCES
    static constexpr uint32_t kDeviceGone = 5;    // EIO: what a hung-up line reports
    static constexpr uint32_t kTimedOut = 110;    // ETIMEDOUT: a write past its time-out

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
    // The group that may open the devices, told of a refusal for permission; none unless set.
    void setPermittedGroup(const std::string& group);

    // Bytes waiting on the open port.
    void queueInput(const std::string& bytes);
    // Bytes that arrive during the next sleep of the link.
    void queueInputDuringNextPause(const std::string& bytes);
    // Moves the fake clock on, ending the reader's pauses that it passes; sleeps move
    // it too.
    void advanceClock(uint64_t milliseconds);
    // Blocks until the link's reader waits for something only the test can give
    // (input, time), or for its stop; false after timeoutMs of real time without.
    bool waitUntilReaderParked(uint32_t timeoutMs = 5000);

    // A device that stops reading: from now on writes take at most bytes more, then
    // wait for room, their stop, or their time-out on the fake clock (ETIMEDOUT).
    void limitWriteRoom(size_t bytes);
    void addWriteRoom(size_t bytes);
    // Writes take everything again, at once.
    void unlimitWriteRoom();
    // Blocks until a write waits for room; false after timeoutMs of real time without.
    bool waitUntilWriteWaits(uint32_t timeoutMs = 5000);
    // Whether one and a half stop bits are offered (as on Windows); off by default.
    void offerOneAndHalfStopBits(bool offered);

    std::string written() const;
    // The window's sleeps and the reader's pauses, in the order they began.
    std::vector<uint32_t> sleeps() const;
    std::vector<PlatformOp> calls() const;
    std::vector<PlatformOp> callsSince(size_t first) const;
    size_t callCount(PlatformOp op) const;
    bool isOpen(const std::string& deviceName) const;
    // Each modem-line call that succeeded, in order, with the fake clock's time.
    struct ModemLines {
        bool dtr;
        bool rts;
        uint64_t atMs;
        bool operator==(const ModemLines& other) const {
            return dtr == other.dtr && rts == other.rts && atMs == other.atMs;
        }
    };
    std::vector<ModemLines> modemLines() const;
    // The settings and time-outs most recently applied to any port.
    LineSettings appliedLineSettings() const;
    Timeouts appliedTimeouts() const;

    PortHandle openExclusive(const std::string& deviceName) override;
    // A failing close still releases the device, as a failed close(2) does on Linux.
    bool close(PortHandle port) override;
    bool readLineSettings(PortHandle port, LineSettings& settings) override;
    bool applyLineSettings(PortHandle port, const LineSettings& settings) override;
    bool applyTimeouts(PortHandle port, const Timeouts& timeouts) override;
    void purge(PortHandle port) override;
    bool countWaitingBytes(PortHandle port, uint32_t& waiting) override;
    bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) override;
    // Takes what the write room allows (all unless limited), waiting for more room
    // meanwhile.
    WriteOutcome write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                       uint32_t& written) override;
    uint32_t lastErrorCode() override { return lastError_; }
    uint32_t currentErrorCode() override { return lastError_; }
    std::string errorText(uint32_t code) override;
    // kNoSuchDevice missing, kDeviceBusy held, EACCES no permission, as on Linux.
    OpenRefusal refusalOf(uint32_t code) override;
    // The device's name as its node, and the group set.
    void describeRefusal(const std::string& deviceName, OpenFailure& failure) override;
    // Returns at once, moving the clock on.
    void sleepMs(uint32_t milliseconds) override;
    std::unique_ptr<ReaderWake> makeReaderWake() override;
    // Parks until input waits on the open port, its device is removed, a WaitForInput
    // "failure" is scripted, the wake is signalled, or the clock passes the time-out.
    InputWait awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) override;
    // Recorded among the sleeps; parks until the clock has moved on by milliseconds.
    bool pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) override;
    uint64_t nowMs() override;
    // EIO, ENXIO and ENODEV, as on Linux.
    bool meansDeviceGone(uint32_t code) override;
    bool setModemLines(PortHandle port, bool dtr, bool rts) override;
    bool offersOneAndHalfStopBits() const override;
    bool enumerate(std::vector<EnumeratedDevice>& devices, uint32_t& code) override;

private:
    struct Device {
        std::string name;
        EnumeratedDevice listing;
        PortHandle openHandle = kNoPort;
        LineSettings lineSettings{9600, 8, kParityNone, kStopBitsOne, kFlowNone};
    };
    struct ScriptedFailure {
        uint32_t callsLeft;
        uint32_t code;
    };

    class Wake;

    // Records the call and tells whether a scripted failure hits it (setting the code).
    bool callFails(PlatformOp op);
    bool fail(uint32_t code);
    Device* openDevice(PortHandle port);
    // Something the reader may be waiting for has changed.
    void unparkReader();
    // Waits on the reader's behalf until ready() holds, marked parked meanwhile.
    void parkUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool readerParked_ = false;
    bool writeWaits_ = false;
    bool writeRoomLimited_ = false;
    size_t writeRoom_ = 0;
    bool oneAndHalfStopBits_ = false;

    std::vector<Device> devices_;
    std::map<PlatformOp, std::vector<ScriptedFailure>> pendingFailures_;
    std::map<PlatformOp, uint32_t> permanentFailures_;
    std::map<uint32_t, std::string> errorTexts_;
    std::string permittedGroup_;
    std::string input_;
    std::string inputDuringPause_;
    uint64_t clockMs_ = 0;
    std::string written_;
    std::vector<uint32_t> sleeps_;
    std::vector<PlatformOp> calls_;
    std::vector<ModemLines> modemLines_;
    LineSettings appliedLineSettings_;
    Timeouts appliedTimeouts_;
    static thread_local uint32_t lastError_;
    PortHandle nextHandle_ = 100;
};

}  // namespace serial
