// The link's reader thread: it sleeps until bytes arrive, reads what is waiting and
// hands it to the window, for as long as the link holds its port. When the device
// goes (unplugged, hung up) the reader closes the dead port, keeps the link counted
// as connected, and opens the same name again about every 500 ms until it is back.
// Shared by every system; what counts as "gone" is the platform's to say.
#include <algorithm>
#include <iostream>

#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/link/use_serial.h"
#include "serial/ports/network_port_name.h"

namespace {

constexpr uint32_t kStatusFailurePauseMs = 500;
constexpr uint32_t kReopenIntervalMs = 500;
// After a wake that brought no bytes (a line that signals but gives nothing, a failed
// read), so that the reader cannot spin on it.
constexpr uint32_t kEmptyWakePauseMs = 10;
// One read takes a whole burst.
constexpr uint32_t kReadLimit = 1u << 20;

}  // namespace

void useSerial::readUntilStopped(Port port) {
    serial::ReaderWake& wake = *readerWake_;
    std::string received;
    while (port) {
        received.clear();
        const uint32_t timeout = std::min(handover_.msUntilHeldWake(), log_.msUntilFlush());
        const serial::InputWait waited = port->awaitInput(wake, timeout, received);
        if (waited == serial::InputWait::TimedOut) {
            handover_.wakeIfHeld();
            log_.flushIfDue();
            continue;
        }
        const bool woken = waited == serial::InputWait::Woken;
        const ReadOutcome outcome = woken ? ReadOutcome::Stopped : readData(*port, received);
        const bool gotBytes = !received.empty();
        if (gotBytes) {
            const serial::ArrivalTime arrived = arrivalClock_();
            // The log first, outside the hand-over's lock: a slow disk holds up only this thread.
            log_.write(received.data(), received.size(), arrived);
            handover_.give(std::move(received), arrived);
        }
        if (outcome == ReadOutcome::Stopped) return;
        const bool restDue = (outcome == ReadOutcome::Done && !gotBytes) || outcome == ReadOutcome::ReadFailed;
        const uint32_t rest = restDue ? kEmptyWakePauseMs : (gotBytes ? gatherMs_.load() : 0);
        if (outcome == ReadOutcome::DeviceGone) {
            port = awaitDevice(port);
        } else if (rest > 0 && !system_.services.pauseUnlessWoken(wake, rest)) {
            return;
        }
    }
}

useSerial::ReadOutcome useSerial::readData(serial::Transport& port, std::string& received) {
    uint32_t waiting = 0;
    if (!port.countWaitingBytes(waiting)) {
        const uint32_t code = port.lastErrorCode();
        if (serial::looksLikeNetworkPort(portName_)) {
            // A connection that broke or that the server closed, in the system's words.
            consoleLine(std::cerr, "useSerial:: Lost ", serial::safeName(portName_), ": ", port.errorText(code),
                        " (error ", code, ")");
        } else {
            consoleLine(std::cerr, "useSerial:: Failed to clear comm error. Error code: ", code);
        }
        if (!system_.services.pauseUnlessWoken(*readerWake_, kStatusFailurePauseMs)) return ReadOutcome::Stopped;
        return port.meansDeviceGone(code) ? ReadOutcome::DeviceGone : ReadOutcome::StatusFailed;
    }
    if (waiting == 0) return ReadOutcome::Done;

    const uint32_t count = std::min(waiting, kReadLimit);
    const size_t start = received.size();
    received.resize(start + count);
    uint32_t bytesRead = 0;
    if (!port.read(&received[start], count, bytesRead)) {
        received.resize(start);
        consoleLine(std::cerr, "useSerialData:: Failed to read from serial port. Error code: ", port.lastErrorCode());
        return ReadOutcome::ReadFailed;
    }
    received.resize(start + std::min(bytesRead, count));
    return ReadOutcome::Done;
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
