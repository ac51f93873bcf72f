/*
 * Runs the loop that waits for input on a port, reads what is there and gives it to the sink. The
 * wait lasts no longer than the sink allows, so that work the sink has put off is done on time
 * even when the line is silent. After a read the loop may rest to let more bytes gather, and a
 * wake during any pause ends the run.
 */
#include "serial/link/port_reader.h"

#include <algorithm>
#include <iostream>

#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/link/gather_rest.h"
#include "serial/ports/network_port_name.h"

namespace serial {
namespace {

constexpr uint32_t kStatusFailurePauseMs = 500;
// After a wake that brought no bytes (a line that signals but gives nothing, a failed
// read), so that the reader cannot spin on it.
constexpr uint32_t kEmptyWakePauseMs = 10;
// One read takes a whole burst.
constexpr uint32_t kReadLimit = 1u << 20;

}  // namespace

PortReader::End PortReader::run() {
    std::string received;
    for (;;) {
        received.clear();
        // The wait itself may already put bytes into received; readData appends to them.
        const InputWait waited = port_.awaitInput(wake_, sink_.msUntilDue(), received);
        if (waited == InputWait::TimedOut) {
            sink_.due();
            continue;
        }
        // A wake skips the read, but bytes the wait brought are still given to the sink before the
        // loop returns.
        const ReadOutcome outcome = waited == InputWait::Woken ? ReadOutcome::Stopped : readData(received);
        const bool gotBytes = !received.empty();
        // Worked out before the move below, while received still has its size.
        const uint32_t gatherRest = gotBytes ? nextGatherRest(received.size()) : 0;
        if (gotBytes) sink_.give(std::move(received), arrivalClock_());
        if (outcome == ReadOutcome::Stopped) return End::Stopped;
        if (outcome == ReadOutcome::DeviceGone) return End::DeviceGone;
        // StatusFailed is left out because readData has already paused for it.
        const bool restDue = (outcome == ReadOutcome::Done && !gotBytes) || outcome == ReadOutcome::ReadFailed;
        const uint32_t rest = restDue ? kEmptyWakePauseMs : gatherRest;
        if (rest > 0 && !services_.pauseUnlessWoken(wake_, rest)) return End::Stopped;
    }
}

uint32_t PortReader::nextGatherRest(size_t bytesRead) {
    const uint64_t now = services_.nowMs();
    // The first read has no predecessor and counts as following a very long silence. Later, 512
    // bytes coming 11 ms after the previous read give (11 - 1) * 1024 / 512 = 20 ms of rest,
    // capped at gatherMs_.
    const uint64_t msSince = previousReadMs_ ? now - *previousReadMs_ : UINT64_MAX;
    previousReadMs_ = now;
    return gatherRestMs(gatherMs_.load(), bytesRead, msSince);
}

PortReader::ReadOutcome PortReader::readData(std::string& received) {
    uint32_t waiting = 0;
    if (!port_.countWaitingBytes(waiting)) {
        const uint32_t code = port_.lastErrorCode();
        if (looksLikeNetworkPort(name_)) {
            // A connection that broke or that the server closed, in the system's words.
            consoleLine(std::cerr, "useSerial:: Lost ", safeName(name_), ": ", port_.errorText(code), " (error ", code,
                        ")");
        } else {
            consoleLine(std::cerr, "useSerial:: Failed to clear comm error. Error code: ", code);
        }
        if (!services_.pauseUnlessWoken(wake_, kStatusFailurePauseMs)) return ReadOutcome::Stopped;
        return port_.meansDeviceGone(code) ? ReadOutcome::DeviceGone : ReadOutcome::StatusFailed;
    }
    if (waiting == 0) return ReadOutcome::Done;

    const uint32_t count = std::min(waiting, kReadLimit);
    const size_t start = received.size();
    received.resize(start + count);
    uint32_t bytesRead = 0;
    if (!port_.read(&received[start], count, bytesRead)) {
        // Cuts off only the space added for this read, so bytes from the wait survive the failure
        // and still reach the sink.
        received.resize(start);
        consoleLine(std::cerr, "useSerialData:: Failed to read from serial port. Error code: ", port_.lastErrorCode());
        return ReadOutcome::ReadFailed;
    }
    // Trims to what was really read; the min keeps a larger reported count from growing the string
    // with zero bytes.
    received.resize(start + std::min(bytesRead, count));
    return ReadOutcome::Done;
}

}  // namespace serial
