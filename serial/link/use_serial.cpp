#include "serial/link/use_serial.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/link/line_text.h"
#include "serial/ports/network_port_name.h"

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
    : platform_(platform),
      settings_(settings),
      arrivalClock_(std::move(arrivalClock)),
      sendQueue_([&platform] { return platform.makeReaderWake(); }, [&platform] { return platform.nowMs(); }) {
    line_.byteSize = settings.byteSize;
    line_.parity = settings.parity;
    line_.stopBits = settings.stopBits;
    line_.flowControl = settings.flowControl;
}

useSerial::~useSerial() { closeHeldPort(); }

bool useSerial::isPortAvailable(std::string name) { return probePort(name, false) == PortProbe::Available; }

useSerial::PortProbe useSerial::probePort(const std::string& name, bool quietWhenMissing) {
    if (serial::looksLikeNetworkPort(name)) {
        if (serial::parseNetworkPortName(name)) return PortProbe::Available;
        consoleLine(std::cout, serial::networkPortRefusal(name));
        return PortProbe::Refused;
    }
    const serial::PortHandle probe = platform_.openExclusive(name);
    if (probe != serial::kNoPort) {
        platform_.close(probe);
        return PortProbe::Available;
    }
    const uint32_t code = platform_.lastErrorCode();
    if (quietWhenMissing && code == kFileNotFound) return PortProbe::Missing;
    // "In use" only where another holder has the port: a missing port, or one this
    // user may not open, gets the system's own reason.
    if (platform_.meansPortHeld(code)) {
        consoleLine(std::cerr, "useSerial:: Selected COM port is already in use");
    } else {
        reportOpenFailure(name);
    }
    return PortProbe::Refused;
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
    connectAvailable(std::move(name), baudRate);
}

void useSerial::connectAvailable(std::string name, int baudRate) {
    if (handover_.snapshot().connected) return;
    // A reader that ended by itself (its device came back unusable) is joined first.
    stopReader();
    stopWriter();
    portName_ = name;
    if (serial::looksLikeNetworkPort(name)) {
        startNetworkConnect(baudRate);
        return;
    }

    const serial::PortHandle port = platform_.openExclusive(name);
    if (port == serial::kNoPort) {
        reportOpenFailure(name);
        return;
    }
    if (!configureOpenPort(port, name, baudRate)) return;
    applyModemLines(port);
    handover_.tell(LinkEvent::Connected, name, baudRate, arrivalClock_());
    handover_.publish({true, false, port, name});
    consoleLine(std::cerr, "useSerial:: Successfully connected to ", serial::safeName(name));
    platform_.purge(port);
    startReader(port);
    startWriter();
    platform_.sleepMs(kConnectPauseMs);
}

void useSerial::connectWhenPresent(std::string name, int baudRate) {
    if (handover_.snapshot().connected) return;
    // Only a device that is not there is waited for; one that is there is connected,
    // or refused with connect's lines (held, not allowed, not a terminal).
    const PortProbe probe = probePort(name, true);
    if (probe == PortProbe::Available) connectAvailable(name, baudRate);
    if (probe != PortProbe::Missing) return;
    stopReader();
    stopWriter();
    portName_ = name;
    {
        std::lock_guard<std::mutex> line(lineUse_);
        line_.baudRate = static_cast<uint32_t>(baudRate);
    }
    handover_.publish({true, true, serial::kNoPort, name});
    consoleLine(std::cout, "useSerial:: Waiting for ", serial::safeName(name), " to be plugged in");
    startReader(serial::kNoPort);
    startWriter();
}

void useSerial::startNetworkConnect(int baudRate) {
    {
        std::lock_guard<std::mutex> line(lineUse_);
        line_.baudRate = static_cast<uint32_t>(baudRate);
    }
    LinkSnapshot connecting{true, false, serial::kNoPort, portName_};
    connecting.connecting = true;
    handover_.publish(connecting);
    readerWake_ = platform_.makeReaderWake();
    reader_ = std::thread([this] { readUntilStopped(connectOnReader()); });
    startWriter();
}

bool useSerial::configureOpenPort(serial::PortHandle port, const std::string& name, int baudRate) {
    serial::LineSettings line;
    const char* failure = nullptr;
    if (!platform_.readLineSettings(port, line)) {
        failure = "useSerial:: Failed to get serial port parameters for port ";
    } else {
        {
            std::lock_guard<std::mutex> chosen(lineUse_);
            line_.baudRate = static_cast<uint32_t>(baudRate);
            line = line_;
        }
        const serial::Timeouts timeouts{settings_.readTimeoutMs, settings_.readTimeoutMs, settings_.writeTimeoutMs};
        if (!platform_.applyLineSettings(port, line)) {
            failure = "useSerial:: Failed to set serial port parameters for port ";
        } else if (!platform_.applyTimeouts(port, timeouts)) {
            failure = "useSerial:: Failed to set serial port timeouts for port ";
        }
    }
    if (failure == nullptr) return true;
    consoleLine(std::cerr, failure, serial::safeName(name));
    platform_.close(port);
    return false;
}

void useSerial::startReader(serial::PortHandle port) {
    readerWake_ = platform_.makeReaderWake();
    reader_ = std::thread([this, port] {
        readUntilStopped(port != serial::kNoPort ? port : awaitDevice(serial::kNoPort));
    });
}

void useSerial::stopReader() {
    if (readerWake_) readerWake_->signal();
    if (reader_.joinable()) reader_.join();
    readerWake_.reset();
}

void useSerial::startWriter() {
    sendQueue_.reopen();
    writer_ = std::thread([this] { writeUntilClosed(); });
}

void useSerial::stopWriter() {
    const std::string line = droppedSendsLine(sendQueue_.close());
    if (!line.empty()) consoleLine(std::cout, line);
    if (writer_.joinable()) writer_.join();
}

void useSerial::dropSends() {
    const std::string line = droppedSendsLine(sendQueue_.drop());
    if (!line.empty()) consoleLine(std::cout, line);
}

bool useSerial::closeHeldPort() {
    stopReader();
    stopWriter();
    log_.flush();
    const LinkSnapshot state = handover_.snapshot();
    handover_.publish({});
    return state.port == serial::kNoPort || platform_.close(state.port);
}

void useSerial::disconnect() {
    dropSends();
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
    handover_.tell(LinkEvent::Disconnected, state.portName, static_cast<int32_t>(connectedBaudRate()), arrivalClock_());
    if (closed) {
        consoleLine(std::cout, "useSerial:: Successfully disconnected from ", serial::safeName(state.portName));
    } else {
        consoleLine(std::cout, "Error closing serial port: ", platform_.lastErrorCode());
    }
}

void useSerial::writeData(const char* buffer, uint32_t length) {
    const std::unique_ptr<serial::ReaderWake> neverStopped = platform_.makeReaderWake();
    uint32_t written = 0;
    writeOnPort(buffer, length, *neverStopped, written);
}

bool useSerial::send(std::string bytes) {
    if (!handover_.snapshot().connected) return false;
    SendPiece piece;
    piece.bytes = std::move(bytes);
    sendQueue_.push(std::move(piece));
    return true;
}

void useSerial::stopSending() { dropSends(); }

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
    std::lock_guard<std::mutex> using_port(portUse_);
    const LinkSnapshot state = handover_.snapshot();
    if (state.port != serial::kNoPort) {
        setModemLinesOf(state.port, dtr, rts);
        return;
    }
    dtr_ = dtr;
    rts_ = rts;
    if (state.awaitingDevice) {
        consoleLine(std::cout, "useSerial:: ", serial::safeName(state.portName), " is not there: ",
                    modemLinesText(), " when it is back");
    }
}

std::string useSerial::modemLinesText() const {
    return std::string("DTR ") + (dtr_ ? "on" : "off") + " and RTS " + (rts_ ? "on" : "off") + " apply";
}

void useSerial::applyModemLines(serial::PortHandle port) {
    if (dtr_ && rts_) return;
    if (setModemLinesOf(port, dtr_, rts_)) return;
    dtr_ = true;
    rts_ = true;
}

bool useSerial::setModemLinesOf(serial::PortHandle port, bool dtr, bool rts) {
    if (platform_.setModemLines(port, dtr, rts)) {
        dtr_ = dtr;
        rts_ = rts;
        return true;
    }
    consoleLine(std::cerr, "useSerial:: Failed to set DTR and RTS on ", serial::safeName(portName_),
                ". Error code: ", platform_.lastErrorCode());
    return false;
}

void useSerial::resetDevice() {
    const LinkSnapshot state = handover_.snapshot();
    if (state.awaitingDevice) {
        consoleLine(std::cout, "useSerial:: Can't reset the device: ", serial::safeName(state.portName),
                    " is not there; ", modemLinesText(), " when it is back");
        return;
    }
    if (state.port == serial::kNoPort) {
        consoleLine(std::cout, "useSerial:: Can't reset the device if not connected");
        return;
    }
    consoleLine(std::cout, "useSerial:: Resetting the device: DTR off and RTS on for ", kResetPulseMs, " ms");
    const bool dtr = dtr_;
    const bool rts = rts_;
    {
        std::lock_guard<std::mutex> using_port(portUse_);
        const serial::PortHandle port = handover_.snapshot().port;
        // A port that refuses the pulse has said so once; the lines stay as they were.
        if (port == serial::kNoPort || !setModemLinesOf(port, false, true)) return;
    }
    platform_.sleepMs(kResetPulseMs);
    setModemLines(dtr, rts);
}
