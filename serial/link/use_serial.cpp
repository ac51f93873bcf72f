/*
 * Opens, configures and closes the link's one port and runs the two threads that serve it. A
 * connect probes the name, joins a leftover reader and writer, publishes the new state and only
 * then starts both again; a network port or a missing device is left for the reader's thread to
 * open. Closing joins the threads before it closes the port. The threads share held_ under
 * heldUse_ and line_ under lineUse_, while portUse_ covers work on the port itself.
 */
#include "serial/link/use_serial.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/link/line_text.h"
#include "serial/link/open_failure_text.h"
#include "serial/ports/port_directory.h"
#include "serial/ports/network_port_name.h"

namespace {

constexpr uint32_t kConnectPauseMs = 1000;
constexpr uint32_t kDisconnectPauseMs = 100;
constexpr uint32_t kResetPulseMs = 100;

// The name as a 260-byte zero-terminated buffer would hold it.
std::string boundedFriendlyName(const std::string& name) {
    // Without a zero byte find gives npos, the largest size_t, so the limit wins; "COM3" followed
    // by a zero byte and more text gives 4.
    const size_t end = std::min(name.find('\0'), serial::kFriendlyNameMaxBytes);
    return name.substr(0, end);
}

}  // namespace

useSerial::useSerial(serial::SerialSystem system, const SerialSettings& settings, serial::ArrivalClock arrivalClock)
    : system_(system),
      settings_(settings),
      arrivalClock_(std::move(arrivalClock)),
      sendQueue_([&services = system.services] { return services.makeReaderWake(); },
                 [&services = system.services] { return services.nowMs(); }) {
    line_.byteSize = settings.byteSize;
    line_.parity = settings.parity;
    line_.stopBits = settings.stopBits;
    line_.flowControl = settings.flowControl;
}

// A std::thread destroyed while joinable ends the program, so both threads are joined here, before
// the members they use go.
useSerial::~useSerial() { closeHeldPort(); }

bool useSerial::isPortAvailable(std::string name) { return probePort(name, false) == PortProbe::Available; }

useSerial::PortProbe useSerial::probePort(const std::string& name, bool quietWhenMissing) {
    if (serial::looksLikeNetworkPort(name)) {
        if (serial::parseNetworkPortName(name)) return PortProbe::Available;
        consoleLine(std::cout, serial::networkPortRefusal(name));
        return PortProbe::Refused;
    }
    serial::OpenFailure failure;
    if (const Port probe = system_.ports.open(name, nullptr, failure)) {
        // Closed before returning, because the open is exclusive and connectAvailable opens the
        // same name again.
        probe->close();
        return PortProbe::Available;
    }
    if (quietWhenMissing && failure.refusal == serial::OpenRefusal::Missing) return PortProbe::Missing;
    // "In use" only where another holder has the port: a missing port, or one this
    // user may not open, gets the system's own reason.
    if (failure.refusal == serial::OpenRefusal::Held) {
        consoleLine(std::cerr, serial::kPortHeldLine);
    } else {
        reportOpenFailure(failure);
    }
    return PortProbe::Refused;
}

void useSerial::reportOpenFailure(const serial::OpenFailure& failure) {
    for (const std::string& line : serial::openFailureLines(failure)) consoleLine(std::cout, line);
}

// The caller's shared_ptr keeps the transport alive even if held_ is replaced meanwhile. heldUse_
// guards the pointer only; work on the port that must not meet its replacement takes portUse_ as
// well.
useSerial::Port useSerial::heldPort() const {
    std::lock_guard<std::mutex> lock(heldUse_);
    return held_;
}

void useSerial::holdPort(Port port) {
    std::lock_guard<std::mutex> lock(heldUse_);
    held_ = std::move(port);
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
    // Has no lock of its own, so it is set only after stopReader has joined the reader.
    portName_ = name;
    if (serial::looksLikeNetworkPort(name)) {
        startNetworkConnect(baudRate);
        return;
    }

    serial::OpenFailure failure;
    const Port port = system_.ports.open(name, nullptr, failure);
    if (!port) {
        reportOpenFailure(failure);
        return;
    }
    if (!configureOpenPort(*port, name, baudRate)) return;
    applyModemLines(*port);
    // Told before the reader starts, so that the connect stands ahead of the first bytes received.
    handover_.tell(LinkEvent::Connected, name, baudRate, arrivalClock_());
    holdPort(port);
    handover_.publish({true, false, port->handle(), name});
    consoleLine(std::cerr, "useSerial:: Successfully connected to ", serial::safeName(name));
    // Comes before startReader, so that the purge cannot take bytes from under the reader's first
    // read.
    port->purge();
    startReader(port);
    startWriter();
    system_.services.sleepMs(kConnectPauseMs);
}

void useSerial::connectWhenPresent(std::string name, int baudRate) {
    if (handover_.snapshot().connected) return;
    // Only a device that is not there is waited for; one that is there is connected,
    // or refused with connect's lines (held, not allowed, not a terminal).
    const PortProbe probe = probePort(name, true);
    // Not connect, which would probe the device a second time.
    if (probe == PortProbe::Available) connectAvailable(name, baudRate);
    if (probe != PortProbe::Missing) return;
    stopReader();
    stopWriter();
    portName_ = name;
    {
        std::lock_guard<std::mutex> line(lineUse_);
        // No port is open to configure yet, so the rate is kept here for the reader to apply when
        // the device appears.
        line_.baudRate = static_cast<uint32_t>(baudRate);
    }
    handover_.publish({true, true, serial::kNoPort, name});
    consoleLine(std::cout, "useSerial:: Waiting for ", serial::safeName(name), " to be plugged in");
    // Without a port the reader begins in awaitDevice.
    startReader(nullptr);
    startWriter();
}

void useSerial::startNetworkConnect(int baudRate) {
    {
        std::lock_guard<std::mutex> line(lineUse_);
        line_.baudRate = static_cast<uint32_t>(baudRate);
    }
    LinkSnapshot connecting{true, false, serial::kNoPort, portName_};
    // connected is true already, so a further connectAvailable returns at once and send queues its
    // bytes for the writer.
    connecting.connecting = true;
    handover_.publish(connecting);
    readerWake_ = system_.services.makeReaderWake();
    reader_ = std::thread([this] { readUntilStopped(connectOnReader()); });
    startWriter();
}

bool useSerial::configureOpenPort(serial::Transport& port, const std::string& name, int baudRate) {
    serial::LineSettings line;
    const char* failure = nullptr;
    // Each value read is replaced by line_ below; the read only decides whether the port can be
    // configured at all.
    if (!port.readLineSettings(line)) {
        failure = "useSerial:: Failed to get serial port parameters for port ";
    } else {
        {
            std::lock_guard<std::mutex> chosen(lineUse_);
            line_.baudRate = static_cast<uint32_t>(baudRate);
            // Copied under the lock and applied without it, so that nobody waits for the driver to
            // get at line_.
            line = line_;
        }
        const serial::Timeouts timeouts{settings_.readTimeoutMs, settings_.readTimeoutMs, settings_.writeTimeoutMs};
        if (!port.applyLineSettings(line)) {
            failure = "useSerial:: Failed to set serial port parameters for port ";
        } else if (!port.applyTimeouts(timeouts)) {
            failure = "useSerial:: Failed to set serial port timeouts for port ";
        }
    }
    if (failure == nullptr) return true;
    consoleLine(std::cerr, failure, serial::safeName(name));
    // The caller has not held or published the port yet, so closing it here leaves the link as not
    // connected.
    port.close();
    return false;
}

void useSerial::startReader(Port port) {
    readerWake_ = system_.services.makeReaderWake();
    reader_ = std::thread([this, port] { readUntilStopped(port ? port : awaitDevice(nullptr)); });
}

// The wake is signalled first because the reader sleeps until bytes arrive, and the join would
// last as long. It is reset only after the join, as the thread may use it to its end. Does nothing
// when no reader was started.
void useSerial::stopReader() {
    if (readerWake_) readerWake_->signal();
    if (reader_.joinable()) reader_.join();
    readerWake_.reset();
}

void useSerial::startWriter() {
    // stopWriter leaves the queue closed, and take would then return false at once to the new
    // thread, so the queue is opened first.
    sendQueue_.reopen();
    writer_ = std::thread([this] { writeUntilClosed(); });
}

// close waits for the piece being written to end and makes the writer's next take return false, so
// the join has little left to wait for. With no writer running nothing is in flight, and it
// returns at once.
void useSerial::stopWriter() {
    const std::string line = droppedSendsLine(sendQueue_.close());
    if (!line.empty()) consoleLine(std::cout, line);
    if (writer_.joinable()) writer_.join();
}

void useSerial::dropSends() {
    const std::string line = droppedSendsLine(sendQueue_.drop());
    if (!line.empty()) consoleLine(std::cout, line);
}

// The reader is joined first because it may replace held_ while it reconnects; the port fetched
// afterwards is the last one. The log is flushed once the reader can add nothing more. Having no
// port to close counts as success.
bool useSerial::closeHeldPort(uint32_t* failureCode) {
    stopReader();
    stopWriter();
    log_.flush();
    const Port port = heldPort();
    handover_.publish({});
    holdPort(nullptr);
    if (!port || port->close()) return true;
    if (failureCode != nullptr) *failureCode = port->lastErrorCode();
    return false;
}

void useSerial::disconnect() {
    // Waits for the write under way to end, so that it puts nothing more into the port after the
    // purge.
    dropSends();
    if (const Port port = heldPort()) port->purge();
    system_.services.sleepMs(kDisconnectPauseMs);
    // The reader may have lost the link meanwhile; what counts is the state now.
    const LinkSnapshot state = handover_.snapshot();
    if (!state.connected) {
        consoleLine(std::cout, "useSerial:: Can't disconnect if not connected");
        return;
    }
    // Even a failed close leaves no usable port behind, so the link counts as closed
    // either way and the user can connect again.
    uint32_t closeCode = 0;
    const bool closed = closeHeldPort(&closeCode);
    // state was copied before closeHeldPort published an empty snapshot, so it still has the
    // port's name.
    handover_.tell(LinkEvent::Disconnected, state.portName, static_cast<int32_t>(connectedBaudRate()), arrivalClock_());
    if (closed) {
        consoleLine(std::cout, "useSerial:: Successfully disconnected from ", serial::safeName(state.portName));
    } else {
        consoleLine(std::cout, "Error closing serial port: ", closeCode);
    }
}

void useSerial::writeData(const char* buffer, uint32_t length) {
    // Nobody signals this wake, so stopSending does not cut the write short as it does a queued
    // one.
    const std::unique_ptr<serial::ReaderWake> neverStopped = system_.services.makeReaderWake();
    uint32_t written = 0;
    writeOnPort(buffer, length, *neverStopped, written);
}

bool useSerial::send(std::string bytes) {
    // connected is also true while the link waits for its device, so bytes are queued then too.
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
    uint32_t code = 0;
    if (!system_.directory.enumerate(devices, code)) {
        consoleLine(std::cerr, "Failed to get device info set: ", code);
        return ports;
    }
    for (const auto& device : devices) {
        if (!device.hasFriendlyName) {
            consoleLine(std::cerr, "Failed to get friendly name: ", device.errorCode);
            // One device without a name is logged and skipped; the rest are still listed.
            continue;
        }
        const std::string name = boundedFriendlyName(device.friendlyName);
        // Matches capitals anywhere in the name: "USB Serial Port (COM3)" is listed, "Com3" is
        // not.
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
    // Held from the look-up to the end of the change, so that the reader cannot close or replace
    // the port in between. With no port held, the choice is only stored, and applyModemLines sets
    // it at the next connect.
    std::lock_guard<std::mutex> using_port(portUse_);
    const LinkSnapshot state = handover_.snapshot();
    if (const Port port = heldPort()) {
        setModemLinesOf(*port, dtr, rts);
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

void useSerial::applyModemLines(serial::Transport& port) {
    if (dtr_ && rts_) return;
    if (setModemLinesOf(port, dtr_, rts_)) return;
    dtr_ = true;
    rts_ = true;
}

// dtr_ and rts_ change only once the port has accepted, so after a refusal they still tell the
// lines as they are.
bool useSerial::setModemLinesOf(serial::Transport& port, bool dtr, bool rts) {
    if (port.setModemLines(dtr, rts)) {
        dtr_ = dtr;
        rts_ = rts;
        return true;
    }
    consoleLine(std::cerr, "useSerial:: Failed to set DTR and RTS on ", serial::safeName(portName_),
                ". Error code: ", port.lastErrorCode());
    return false;
}

void useSerial::resetDevice() {
    const LinkSnapshot state = handover_.snapshot();
    if (state.awaitingDevice) {
        consoleLine(std::cout, "useSerial:: Can't reset the device: ", serial::safeName(state.portName),
                    " is not there; ", modemLinesText(), " when it is back");
        return;
    }
    // Also the case while a network port is still connecting, as startNetworkConnect publishes
    // kNoPort.
    if (state.port == serial::kNoPort) {
        consoleLine(std::cout, "useSerial:: Can't reset the device if not connected");
        return;
    }
    consoleLine(std::cout, "useSerial:: Resetting the device: DTR off and RTS on for ", kResetPulseMs, " ms");
    // Saved first, because setModemLinesOf stores the pulse in dtr_ and rts_: with both on before,
    // they read off and on during the pulse and must both come back on.
    const bool dtr = dtr_;
    const bool rts = rts_;
    {
        // Released at the end of this block: setModemLines below takes the same mutex, which is
        // not recursive, and writes need not wait out the pulse.
        std::lock_guard<std::mutex> using_port(portUse_);
        const Port port = heldPort();
        // A port that refuses the pulse has said so once; the lines stay as they were.
        if (!port || !setModemLinesOf(*port, false, true)) return;
    }
    system_.services.sleepMs(kResetPulseMs);
    // If the port has gone during the pulse, this still stores the saved states, so that the
    // reconnect does not bring back the pulse's.
    setModemLines(dtr, rts);
}
