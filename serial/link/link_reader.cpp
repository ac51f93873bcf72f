// The link's reader thread: for as long as the link holds its port, the port's reader
// (port_reader.h) hands what arrives to the log and the window. When the device goes
// (unplugged, hung up) the reader closes the dead port, keeps the link counted as
// connected, and opens the same name again about every 500 ms until it is back.
// Shared by every system; what counts as "gone" is the transport's to say.
#include <iostream>

#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/link/port_reader.h"
#include "serial/link/use_serial.h"

namespace {

constexpr uint32_t kReopenIntervalMs = 500;

}  // namespace

void useSerial::readUntilStopped(Port port) {
    while (port) {
        serial::PortReader reader(*port, *readerWake_, system_.services, sink_, portName_, gatherMs_, arrivalClock_);
        if (reader.run() == serial::PortReader::End::Stopped) return;
        port = awaitDevice(port);
    }
}

useSerial::Port useSerial::connectOnReader() {
    serial::OpenFailure failure;
    const Port port = system_.ports.open(portName_, readerWake_.get(), failure);
    if (!port) {
        // Stopped by Disconnect or the window's close, which take the link down themselves.
        const bool stopped = !system_.services.pauseUnlessWoken(*readerWake_, 0);
        if (stopped) return nullptr;
        reportOpenFailure(failure);
        handover_.noteConnectionLost();
        return nullptr;
    }
    {
        // What the window chose meanwhile (rate, framing, lines) is either taken here or
        // finds the port.
        std::lock_guard<std::mutex> using_port(portUse_);
        if (!configureOpenPort(*port, portName_, static_cast<int>(connectedBaudRate()))) {
            handover_.noteConnectionLost();
            return nullptr;
        }
        applyModemLines(*port);
        // Written before the window can see the port, so that no line the window's next
        // step writes comes before it.
        consoleLine(std::cerr, "useSerial:: Successfully connected to ", serial::safeName(portName_));
        holdPort(port);
        handover_.notePort(port->handle());
    }
    handover_.tell(LinkEvent::Connected, portName_, static_cast<int32_t>(connectedBaudRate()), arrivalClock_());
    return port;
}

useSerial::Port useSerial::awaitDevice(Port deadPort) {
    // What waits to be sent was meant for the device that has gone.
    if (deadPort) dropSends();
    {
        // A hung-up port is of no more use, and its close has nothing to tell the user.
        std::lock_guard<std::mutex> using_port(portUse_);
        if (deadPort) deadPort->close();
        holdPort(nullptr);
        handover_.noteAwaitingDevice();
    }
    if (deadPort) handover_.tell(LinkEvent::Unplugged, portName_, static_cast<int32_t>(connectedBaudRate()), arrivalClock_());
    while (system_.services.pauseUnlessWoken(*readerWake_, kReopenIntervalMs)) {
        // Only the same name: a device that comes back under another one is another port.
        serial::OpenFailure failure;
        const Port port = system_.ports.open(portName_, readerWake_.get(), failure);
        if (!port) continue;
        if (!configureOpenPort(*port, portName_, static_cast<int>(connectedBaudRate()))) {
            handover_.noteConnectionLost();
            handover_.tell(LinkEvent::Disconnected, portName_, static_cast<int32_t>(connectedBaudRate()), arrivalClock_());
            return nullptr;
        }
        applyModemLines(*port);
        consoleLine(std::cerr, "useSerial:: Successfully connected to ", serial::safeName(portName_));
        {
            std::lock_guard<std::mutex> using_port(portUse_);
            holdPort(port);
            handover_.notePort(port->handle());
        }
        // The first open of a port that was waited for is its connect.
        const LinkEvent event = deadPort ? LinkEvent::Reconnected : LinkEvent::Connected;
        handover_.tell(event, portName_, static_cast<int32_t>(connectedBaudRate()), arrivalClock_());
        port->purge();
        return port;
    }
    return nullptr;
}
