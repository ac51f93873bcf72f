// One open port, whatever carries it: a terminal device, a Windows COM port, or a
// connection to a port on another machine (raw TCP, RFC 2217). The link reads, writes
// and sets the line through it alone; the port closes with it. The opener that makes
// one is chosen at run time from the port's name (port_opener.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "serial/transports/serial_platform.h"

namespace serial {

// Every operation that can fail returns false and leaves its code for lastErrorCode(),
// which is kept per thread: the window's thread, the reader's and the writer's each
// see their own last failure.
class Transport {
public:
    virtual ~Transport() = default;

    // The system's own handle of the port (a descriptor, a HANDLE), for what looks at
    // the device beside the link; a network port has a number of its own.
    virtual PortHandle handle() const = 0;
    // Closes the port at once; later calls fail. Closing twice is no failure.
    virtual bool close() = 0;
    virtual bool readLineSettings(LineSettings& settings) = 0;
    virtual bool applyLineSettings(const LineSettings& settings) = 0;
    virtual bool applyTimeouts(const Timeouts& timeouts) = 0;
    // Empties the driver's input and output queues; never reports failure.
    virtual void purge() = 0;
    // The status query: how many received bytes are waiting, learnt without waiting.
    virtual bool countWaitingBytes(uint32_t& waiting) = 0;
    virtual bool read(void* buffer, uint32_t count, uint32_t& bytesRead) = 0;
    // Writes until every byte is taken, the port's write time-out has passed since the
    // call began (a failure), or stop is signalled; written: the bytes the port took.
    virtual WriteOutcome write(const void* buffer, uint32_t length, ReaderWake& stop, uint32_t& written) = 0;
    // Sleeps until bytes wait, the port reports a condition that the next status query
    // will fail on (a hang-up), wake is signalled, or timeoutMs have passed
    // (kWaitForever: no limit). A wait that has to take bytes to learn of them (an
    // overlapped read) appends them to taken.
    virtual InputWait awaitInput(ReaderWake& wake, uint32_t timeoutMs, std::string& taken) = 0;
    // Raises or lowers DTR and RTS. Not every port has them (a pty has none): false
    // with the code then.
    virtual bool setModemLines(bool dtr, bool rts) = 0;

    virtual uint32_t lastErrorCode() const = 0;
    // The text of one of this port's codes, in the words of what carries it.
    virtual std::string errorText(uint32_t code) const = 0;
    // Whether a failed status query's code says that the device has gone (unplugged,
    // hung up) rather than that the query itself failed.
    virtual bool meansDeviceGone(uint32_t code) const = 0;
};

// What a failed open means to the user, as the system that refused it tells.
enum class OpenRefusal {
    Missing,       // no such port (not there, or not yet)
    Held,          // another holder has it
    NoPermission,  // this user may not open it
    Other,
};

struct OpenFailure {
    uint32_t code = 0;
    // The system's own code of the moment after the failure (GetLastError on Windows),
    // which one line shows instead of the saved one.
    uint32_t currentCode = 0;
    OpenRefusal refusal = OpenRefusal::Other;
    // The system's text for code; empty when it has none.
    std::string text;
    // Refused for permission: the device node and the group that may open it, when
    // the system can tell.
    std::string devicePath;
    std::string permittedGroup;
};

class PortOpener {
public:
    virtual ~PortOpener() = default;

    // Opens the port exclusively: its transport, or nothing and the failure. An open
    // that can take long (a connect to another machine) is given up when stop, if
    // any, is signalled; the system's own ports open at once.
    virtual std::unique_ptr<Transport> open(const std::string& name, ReaderWake* stop, OpenFailure& failure) = 0;
    // Whether the system's ports may take one and a half stop bits (Windows' may).
    virtual bool offersOneAndHalfStopBits() const = 0;
};

}  // namespace serial
