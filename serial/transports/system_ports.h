// The system's own ports (terminal devices, COM ports) by the handle the system gives
// them: the calls that each of their transports makes on its one handle. The system's
// file fills them in; tests reach the system through them too. Every call that can
// fail returns false (or kNoPort) and leaves its code for lastErrorCode(), per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "serial/transports/transport.h"

namespace serial {

class SystemPorts : public PortOpener {
public:
    // A transport on the handle openExclusive gives; the failure classified.
    std::unique_ptr<Transport> open(const std::string& name, ReaderWake* stop, OpenFailure& failure) override;

    virtual PortHandle openExclusive(const std::string& deviceName) = 0;
    virtual bool close(PortHandle port) = 0;
    virtual bool readLineSettings(PortHandle port, LineSettings& settings) = 0;
    virtual bool applyLineSettings(PortHandle port, const LineSettings& settings) = 0;
    virtual bool applyTimeouts(PortHandle port, const Timeouts& timeouts) = 0;
    virtual void purge(PortHandle port) = 0;
    virtual bool countWaitingBytes(PortHandle port, uint32_t& waiting) = 0;
    virtual bool read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) = 0;
    virtual WriteOutcome write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                               uint32_t& written) = 0;
    virtual InputWait awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) = 0;
    virtual bool setModemLines(PortHandle port, bool dtr, bool rts) = 0;
    virtual uint32_t lastErrorCode() = 0;
    // The system's own code of this moment (GetLastError on Windows).
    virtual uint32_t currentErrorCode() = 0;
    virtual std::string errorText(uint32_t code) = 0;
    virtual bool meansDeviceGone(uint32_t code) = 0;
    // What a failed open's code means to the user.
    virtual OpenRefusal refusalOf(uint32_t code) = 0;
    // Refused for permission: the node that deviceName stands for and the group that
    // may open it, where the system can tell; nothing by default.
    virtual void describeRefusal(const std::string& /*deviceName*/, OpenFailure& /*failure*/) {}
};

// The system's own ports and services, defined by the one platform file the build picks.
SystemPorts& localSystemPorts();
SystemServices& localSystemServices();
PortDirectory& localPortDirectory();

}  // namespace serial
