// The system's platform with ports on other machines beside its own: the transport of
// each open is chosen from the port's name. A name of network_port_name.h's forms opens
// a network transport (raw TCP or RFC 2217) under a handle of its own; every other name,
// and everything that is no port's (discovery, sleeps, wakes, the clock), is the local
// platform's. The link sees one table either way.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "serial/transports/network_transport.h"
#include "serial/transports/serial_platform.h"

namespace serial {

class NetworkPortsPlatform : public SerialPlatform {
public:
    explicit NetworkPortsPlatform(SerialPlatform& local) : local_(local) {}

    PortHandle openExclusive(const std::string& deviceName) override;
    // A network port's connect ends when stop is signalled.
    PortHandle openExclusiveUnlessStopped(const std::string& deviceName, ReaderWake& stop) override;
    bool close(PortHandle port) override;
    bool readLineSettings(PortHandle port, LineSettings& settings) override;
    bool applyLineSettings(PortHandle port, const LineSettings& settings) override;
    bool applyTimeouts(PortHandle port, const Timeouts& timeouts) override;
    void purge(PortHandle port) override;
    bool countWaitingBytes(PortHandle port, uint32_t& waiting) override;
    bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) override;
    WriteOutcome write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                       uint32_t& written) override;
    uint32_t lastErrorCode() override;
    uint32_t currentErrorCode() override;
    std::string errorText(uint32_t code) override;
    bool meansPortHeld(uint32_t code) override;
    std::string openFailureAdvice(const std::string& deviceName, uint32_t code) override;
    void sleepMs(uint32_t milliseconds) override { local_.sleepMs(milliseconds); }
    std::unique_ptr<ReaderWake> makeReaderWake() override { return local_.makeReaderWake(); }
    InputWait awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) override;
    bool pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) override {
        return local_.pauseUnlessWoken(wake, milliseconds);
    }
    uint64_t nowMs() override { return local_.nowMs(); }
    bool meansDeviceGone(uint32_t code) override;
    bool setModemLines(PortHandle port, bool dtr, bool rts) override;
    bool offersOneAndHalfStopBits() const override { return local_.offersOneAndHalfStopBits(); }
    bool enumerate(std::vector<EnumeratedDevice>& devices) override { return local_.enumerate(devices); }

private:
    PortHandle open(const std::string& deviceName, ReaderWake* stop);
    // The network transport behind a handle, or nothing for a local port's.
    std::shared_ptr<NetworkTransport> transportOf(PortHandle port) const;
    // Keeps a network failure's code for lastErrorCode; false.
    bool fail(uint32_t code);
    // The next failure (or none) is the local platform's to tell.
    void useLocal();

    SerialPlatform& local_;
    mutable std::mutex mutex_;
    std::map<PortHandle, std::shared_ptr<NetworkTransport>> open_;
    std::intptr_t nextHandle_ = 0;
};

}  // namespace serial
