/*
 * Runs one serial link at a time: it opens and configures a port, starts a reader thread on it,
 * writes to it, drives DTR and RTS, and closes it again. The link's state lives in handover_, read
 * as a snapshot and replaced as a whole, while portUse_ keeps writes and line changes from
 * overlapping. A link can also start without a port and wait for its device. A new reader needs
 * the previous one joined, so both ways to connect call stopReader first.
 */
#include "serial/use_serial.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "serial/console_line.h"

namespace {

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kConnectPauseMs = 1000;
constexpr uint32_t kDisconnectPauseMs = 100;
constexpr uint32_t kResetPulseMs = 100;

// The name as a 260-byte zero-terminated buffer would hold it.
std::string boundedFriendlyName(const std::string& name) {
    const size_t end = std::min(name.find('\0'), serial::kFriendlyNameMaxBytes);
    return name.substr(0, end);
}

}  // namespace

useSerial::useSerial(serial::SerialPlatform& platform, const SerialSettings& settings,
                     serial::ArrivalClock arrivalClock)
    : platform_(platform), settings_(settings), arrivalClock_(std::move(arrivalClock)) {}

// A std::thread destroyed while joinable ends the program, so the reader has to be joined here.
useSerial::~useSerial() { closeHeldPort(); }

bool useSerial::isPortAvailable(std::string name) {
    // The probe is closed again at once, so the answer holds only for that moment, and connect has
    // to check its own open as well.
    const serial::PortHandle probe = platform_.openExclusive(name);
    if (probe != serial::kNoPort) {
        platform_.close(probe);
        return true;
    }
    // "In use" only where another holder has the port: a missing port, or one this
    // user may not open, gets the system's own reason.
    if (platform_.meansPortHeld(platform_.lastErrorCode())) {
        consoleLine(std::cerr, "useSerial:: Selected COM port is already in use");
    } else {
        reportOpenFailure(name);
    }
    return false;
}

void useSerial::reportOpenFailure(const std::string& name) {
    const uint32_t code = platform_.lastErrorCode();
    std::string text = platform_.errorText(code);
    if (text.empty()) text = "Unknown error " + std::to_string(code);
    consoleLine(std::cout, "userSerial::Failed to open serial port with error code ", code, ": ", text);
    if (code == kFileNotFound) {
        consoleLine(std::cout, "userSerial::Failed to create handle to serial port: ", platform_.currentErrorCode());
    }
    const std::string advice = platform_.openFailureAdvice(name, code);
    if (!advice.empty()) consoleLine(std::cout, advice);
}

void useSerial::connect(std::string name, int baudRate) {
    if (!isPortAvailable(name)) return;
    // A link still waiting for its device counts as connected but holds no port, so the probe
    // above can succeed; this check then keeps the waiting reader in place.
    if (handover_.snapshot().connected) return;
    // A reader that ended by itself (its device came back unusable) is joined first.
    stopReader();
    portName_ = name;

    const serial::PortHandle port = platform_.openExclusive(name);
    if (port == serial::kNoPort) {
        reportOpenFailure(name);
        return;
    }
    // configureOpenPort has already closed the port when it returns false.
    if (!configureOpenPort(port, name, baudRate)) return;
    applyModemLines(port);
    baudRate_ = baudRate;
    handover_.tell(LinkEvent::Connected, name, baudRate, arrivalClock_());
    handover_.publish({true, false, port, name});
    consoleLine(std::cerr, "useSerial:: Successfully connected to ", name);
    // Drops what came in before the settings took hold, while no reader is there yet to take it.
    platform_.purge(port);
    startReader(port);
    platform_.sleepMs(kConnectPauseMs);
}

void useSerial::connectWhenPresent(std::string name, int baudRate) {
    if (handover_.snapshot().connected) return;
    stopReader();
    portName_ = name;
    baudRate_ = baudRate;
    // Connected and awaiting at once: disconnect can end the wait, while writeData reports a
    // failure instead of writing to kNoPort.
    handover_.publish({true, true, serial::kNoPort, name});
    consoleLine(std::cout, "useSerial:: Waiting for ", name, " to be plugged in");
    startReader(serial::kNoPort);
}

bool useSerial::configureOpenPort(serial::PortHandle port, const std::string& name, int baudRate) {
    serial::LineSettings line;
    const char* failure = nullptr;
    // Reading first keeps what is not set below, such as flow control, at the port's own value.
    if (!platform_.readLineSettings(port, line)) {
        failure = "useSerial:: Failed to get serial port parameters for port ";
    } else {
        line.baudRate = static_cast<uint32_t>(baudRate);
        line.byteSize = settings_.byteSize;
        line.stopBits = settings_.stopBits;
        line.parity = settings_.parity;
        const serial::Timeouts timeouts{settings_.readTimeoutMs, settings_.readTimeoutMs, settings_.writeTimeoutMs};
        if (!platform_.applyLineSettings(port, line)) {
            failure = "useSerial:: Failed to set serial port parameters for port ";
        } else if (!platform_.applyTimeouts(port, timeouts)) {
            failure = "useSerial:: Failed to set serial port timeouts for port ";
        }
    }
    if (failure == nullptr) return true;
    consoleLine(std::cerr, failure, name);
    platform_.close(port);
    return false;
}

// Call it only with the last reader joined: assigning to a joinable std::thread ends the program.
// The wake is made first, so the thread finds it in place.
void useSerial::startReader(serial::PortHandle port) {
    readerWake_ = platform_.makeReaderWake();
    reader_ = std::thread([this, port] { readUntilStopped(port); });
}

// The wake is released only after the join, as the reader may use it until then. Without a reader
// this does nothing, so calling it twice is fine. The reader itself must not call it, since a
// thread cannot join itself.
void useSerial::stopReader() {
    if (readerWake_) readerWake_->signal();
    if (reader_.joinable()) reader_.join();
    readerWake_.reset();
}

bool useSerial::closeHeldPort() {
    stopReader();
    log_.flush();
    // Taken after the join, when the reader can no longer change the state, so the port closed
    // below is the current one.
    const LinkSnapshot state = handover_.snapshot();
    handover_.publish({});
    return state.port == serial::kNoPort || platform_.close(state.port);
}

void useSerial::disconnect() {
    const LinkSnapshot before = handover_.snapshot();
    platform_.purge(before.port);
    platform_.sleepMs(kDisconnectPauseMs);
    // The reader may have lost the link meanwhile; what counts is the state now.
    const LinkSnapshot state = handover_.snapshot();
    if (!state.connected) {
        consoleLine(std::cout, "useSerial:: Can't disconnect if not connected");
        return;
    }
    // Even a failed close leaves no usable port behind, so the link counts as closed
    // either way and the user can connect again.
    const bool closed = closeHeldPort();
    // Uses the copy taken earlier, since closeHeldPort has emptied the state in handover_.
    handover_.tell(LinkEvent::Disconnected, state.portName, baudRate_, arrivalClock_());
    if (closed) {
        consoleLine(std::cout, "useSerial:: Successfully disconnected from ", state.portName);
    } else {
        consoleLine(std::cout, "Error closing serial port: ", platform_.lastErrorCode());
    }
}

void useSerial::writeData(const char* buffer, uint32_t length) {
    std::lock_guard<std::mutex> using_port(portUse_);
    const LinkSnapshot state = handover_.snapshot();
    if (!state.connected) return;
    if (state.awaitingDevice || !platform_.write(state.port, buffer, length)) {
        consoleLine(std::cerr, "useSerial:: Failed to write to serial port");
    }
}

std::vector<std::string> useSerial::listPorts() {
    std::vector<std::string> ports;
    std::vector<serial::EnumeratedDevice> devices;
    if (!platform_.enumerate(devices)) {
        consoleLine(std::cerr, "Failed to get device info set: ", platform_.lastErrorCode());
        return ports;
    }
    for (const auto& device : devices) {
        if (!device.hasFriendlyName) {
            consoleLine(std::cerr, "Failed to get friendly name: ", device.errorCode);
            continue;
        }
        const std::string name = boundedFriendlyName(device.friendlyName);
        // Matches anywhere in the name: "USB Serial Device (COM3)" is kept and returned whole,
        // "Printer Port (LPT1)" is skipped.
        if (name.find("COM") == std::string::npos) {
            consoleLine(std::cout, "Device with friendly name: ", name, " is not a serial device");
            continue;
        }
        consoleLine(std::cout, "Adding device with friendly name: ", name);
        ports.push_back(name);
    }
    for (const auto& port : ports) consoleLine(std::cout, "Available port: ", port);
    consoleLine(std::cout, "com_ports_list size: ", ports.size());
    return ports;
}

void useSerial::setModemLines(bool dtr, bool rts) {
    // Kept even without an open port, so the next connect can apply them.
    dtr_ = dtr;
    rts_ = rts;
    std::lock_guard<std::mutex> using_port(portUse_);
    const serial::PortHandle port = handover_.snapshot().port;
    if (port != serial::kNoPort) setModemLinesOf(port, dtr, rts);
}

// With both lines wanted on nothing is sent, so a port that lacks them connects without an error
// message.
void useSerial::applyModemLines(serial::PortHandle port) {
    if (!dtr_ || !rts_) setModemLinesOf(port, dtr_, rts_);
}

void useSerial::setModemLinesOf(serial::PortHandle port, bool dtr, bool rts) {
    if (platform_.setModemLines(port, dtr, rts)) return;
    consoleLine(std::cerr, "useSerial:: Failed to set DTR and RTS on ", portName_,
                ". Error code: ", platform_.lastErrorCode());
}

void useSerial::resetDevice() {
    if (handover_.snapshot().port == serial::kNoPort) {
        consoleLine(std::cout, "useSerial:: Can't reset the device if not connected");
        return;
    }
    consoleLine(std::cout, "useSerial:: Resetting the device: DTR off and RTS on for ", kResetPulseMs, " ms");
    {
        // The port is looked up again under the lock, as the link may have changed since the check
        // above. The lock ends before the pause, so writes are not held up for the 100 ms.
        std::lock_guard<std::mutex> using_port(portUse_);
        const serial::PortHandle port = handover_.snapshot().port;
        if (port != serial::kNoPort) setModemLinesOf(port, false, true);
    }
    platform_.sleepMs(kResetPulseMs);
    // Reads the wanted levels only now, so a change made during the pulse is kept, and looks up
    // the port afresh in case it was lost.
    setModemLines(dtr_, rts_);
}
