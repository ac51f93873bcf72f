// The serial platform on Windows: ports are COM devices opened exclusively by name
// through kernel32's communications calls, and listed by their friendly names from
// SetupAPI's Ports class. Ports are opened for overlapped I/O: the reader sleeps in a
// one-byte read until a byte comes, then reads what the status query says is waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/ports/port_directory.h"
#include "serial/transports/system_ports.h"

namespace serial {

struct WindowsPlatformConfig {
    // Empty means a real Sleep of the calling thread. An injected sleep also stands in
    // for the reader's pauses, so that tests never wait out a pause.
    std::function<void(uint32_t)> sleep;
};

class WindowsSerialPlatform : public SystemServices, public SystemPorts, public PortDirectory {
public:
    WindowsSerialPlatform() = default;
    explicit WindowsSerialPlatform(WindowsPlatformConfig config) : config_(std::move(config)) {}

    void setSleepFunction(std::function<void(uint32_t)> sleep) { config_.sleep = std::move(sleep); }

    // CreateFileA on \\.\<name>, so that COM10 and above open as well as COM1. What
    // opens as anything but a character device fails with ERROR_FILE_NOT_FOUND.
    PortHandle openExclusive(const std::string& deviceName) override;
    bool close(PortHandle port) override;
    bool readLineSettings(PortHandle port, LineSettings& settings) override;
    // Changes the rate, data bits, parity, stop bits and flow control (fOutxCtsFlow
    // with RTS_CONTROL_HANDSHAKE, or fOutX and fInX) of the block the driver reports;
    // DTR control stays as it is. A driver refuses what it cannot take.
    bool applyLineSettings(PortHandle port, const LineSettings& settings) override;
    // The write time-out as given. Reads get none (0/0/0), so that the reader's
    // one-byte read waits for its byte; every other read asks only for what waits.
    bool applyTimeouts(PortHandle port, const Timeouts& timeouts) override;
    void purge(PortHandle port) override;
    bool countWaitingBytes(PortHandle port, uint32_t& waiting) override;
    bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) override;
    // Waits for the overlapped write's result or the stop (then CancelIoEx). A write
    // that the time-out cut short counts as failed (ERROR_TIMEOUT), although WriteFile
    // reports it as done.
    WriteOutcome write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                       uint32_t& written) override;
    uint32_t lastErrorCode() override { return lastError_; }
    uint32_t currentErrorCode() override;
    // The system's text for the code, without its line end; "Unknown error <code>"
    // when the system has none.
    std::string errorText(uint32_t code) override;
    // ERROR_FILE_NOT_FOUND missing; ERROR_ACCESS_DENIED and ERROR_SHARING_VIOLATION:
    // another program has the port.
    OpenRefusal refusalOf(uint32_t code) override;
    void sleepMs(uint32_t milliseconds) override;
    // A manual-reset event.
    std::unique_ptr<ReaderWake> makeReaderWake() override;
    // An overlapped one-byte ReadFile, waited on beside the wake's event and cancelled
    // (CancelIoEx) when the wake comes first. WaitCommEvent is no use here: under Wine
    // it completes with ERROR_OPERATION_ABORTED every few milliseconds.
    InputWait awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) override;
    bool pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) override;
    uint64_t nowMs() override;
    // What a failing status query reports once the device has been unplugged.
    bool meansDeviceGone(uint32_t code) override;
    // EscapeCommFunction with SETDTR or CLRDTR, then SETRTS or CLRRTS.
    bool setModemLines(PortHandle port, bool dtr, bool rts) override;
    // ONE5STOPBITS, where the driver takes it.
    bool offersOneAndHalfStopBits() const override;
    bool enumerate(std::vector<EnumeratedDevice>& devices, uint32_t& code) override;

private:
    // Saves GetLastError() at once and reports the failure.
    bool failWithLastError();
    bool fail(uint32_t code);

    WindowsPlatformConfig config_;
    static thread_local uint32_t lastError_;
};

}  // namespace serial
