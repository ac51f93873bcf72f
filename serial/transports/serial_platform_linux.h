// The serial platform on Linux: ports are terminal devices opened by path or by the
// COM alias that discovery gave them, held exclusively with flock and TIOCEXCL, set
// up through termios2, and listed from sysfs. Discovery never opens a port. A port
// that another program holds by flock, by TIOCEXCL or by a UUCP lock file of a live
// process fails to open with EBUSY; one opened without any lock cannot be told.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "serial/ports/com_aliases.h"
#include "serial/ports/port_directory.h"
#include "serial/transports/system_ports.h"

namespace serial {

struct LinuxPlatformConfig {
    std::string sysRoot = "/sys";
    std::string devRoot = "/dev";
    // Where other programs leave UUCP lock files (LCK..<device>).
    std::vector<std::string> lockDirs = {"/var/lock", "/run/lock"};
    // Empty means a real sleep of the calling thread. An injected sleep also stands in
    // for the reader's pauses, so that tests never wait out a pause.
    std::function<void(uint32_t)> sleep;
};

class LinuxSerialPlatform : public SystemServices, public SystemPorts, public PortDirectory {
public:
    LinuxSerialPlatform() = default;
    explicit LinuxSerialPlatform(LinuxPlatformConfig config) : config_(std::move(config)) {}

    void setSleepFunction(std::function<void(uint32_t)> sleep) { config_.sleep = std::move(sleep); }

    PortHandle openExclusive(const std::string& deviceName) override;
    bool close(PortHandle port) override;
    bool readLineSettings(PortHandle port, LineSettings& settings) override;
    bool applyLineSettings(PortHandle port, const LineSettings& settings) override;
    bool applyTimeouts(PortHandle port, const Timeouts& timeouts) override;
    void purge(PortHandle port) override;
    bool countWaitingBytes(PortHandle port, uint32_t& waiting) override;
    bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) override;
    // A poll(POLLOUT) and write loop, the poll beside the stop's eventfd.
    WriteOutcome write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                       uint32_t& written) override;
    uint32_t lastErrorCode() override { return lastError_; }
    uint32_t currentErrorCode() override { return lastError_; }
    std::string errorText(uint32_t code) override;
    // ENOENT missing; EBUSY held (a flock or UUCP lock, or TIOCEXCL); EACCES no permission.
    OpenRefusal refusalOf(uint32_t code) override;
    // The device node and the group that owns it, which the user must join.
    void describeRefusal(const std::string& deviceName, OpenFailure& failure) override;
    void sleepMs(uint32_t milliseconds) override;
    // An eventfd.
    std::unique_ptr<ReaderWake> makeReaderWake() override;
    // poll on the port and the wake's eventfd.
    InputWait awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) override;
    bool pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) override;
    uint64_t nowMs() override;
    // A hung-up line: EIO, ENXIO or ENODEV.
    bool meansDeviceGone(uint32_t code) override;
    // TIOCMBIS and TIOCMBIC, then TIOCMGET to see that the lines took.
    bool setModemLines(PortHandle port, bool dtr, bool rts) override;
    // termios has no one and a half.
    bool offersOneAndHalfStopBits() const override;
    bool enumerate(std::vector<EnumeratedDevice>& devices, uint32_t& code) override;

private:
    // Saves the code of the failure and reports it.
    bool fail(int code);
    std::string resolveDevicePath(const std::string& deviceName) const;

    uint32_t writeTimeoutOf(PortHandle port);

    LinuxPlatformConfig config_;
    // The window's thread and the link's reader both open, configure and close ports.
    mutable std::mutex mutex_;
    ComAliasTable aliases_;
    // The write time-out of each open port, in ms; 0 means no limit.
    std::map<PortHandle, uint32_t> writeTimeouts_;
    static thread_local uint32_t lastError_;
};

}  // namespace serial
