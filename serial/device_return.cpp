// Unplugging and plugging back: when the status query says that the device has gone,
// the link keeps its name and stays connected for its callers, and opens that name
// again every so often until the device is back. Shared by every system; what counts
// as "gone" is the platform's to say.
#include "serial/use_serial.h"

namespace {

// How often the link looks for the device's return. Attempts come from readData, so
// the frame loop's wake-ups bound how late one is made.
constexpr uint64_t kReopenIntervalMs = 500;

}  // namespace

void useSerial::awaitDevice() {
    serial::SerialPlatform& platform = serial::activePlatform();
    // A hung-up port is of no more use, and its close has nothing to tell the user.
    platform.close(linkState.portHandle);
    linkState.portHandle = serial::kNoPort;
    linkState.awaitingDevice = true;
    linkState.nextAttemptMs = platform.nowMs() + kReopenIntervalMs;
}

void useSerial::attemptReopen() {
    serial::SerialPlatform& platform = serial::activePlatform();
    if (platform.nowMs() < linkState.nextAttemptMs) return;
    // Only the same name: a device that comes back under another one is another port.
    const serial::PortHandle port = platform.openExclusive(linkState.portName);
    if (port == serial::kNoPort) {
        linkState.nextAttemptMs = platform.nowMs() + kReopenIntervalMs;
        return;
    }
    linkState.awaitingDevice = false;
    linkState.portHandle = port;
    if (!configureOpenPort(linkState.settings, linkState.baudRate)) {
        linkState.connected = false;
        return;
    }
    // The pause drains into the history by itself; the call that reconnected read nothing.
    const uint32_t bytesRead = linkState.bytesRead;
    announceConnected();
    linkState.bytesRead = bytesRead;
}
