/*
 * Sends each port call either to a network transport or to the local platform, by looking its
 * handle up in a table that open fills and close empties; a handle not in the table is taken as
 * local. A failing network call records its code for the calling thread, and the error queries
 * choose their side from that record. They therefore have to be asked on the thread that saw the
 * failure, before it makes another port call.
 */
#include "serial/transports/network_ports_platform.h"

#include "serial/ports/network_port_name.h"

namespace serial {
namespace {

// Network handles are odd, which no Windows handle is (they are multiples of four), and
// start far above any descriptor.
constexpr std::intptr_t kFirstNetworkHandle = 0x40000001;

// Per thread, as the local platform keeps its own: whether the last failure was a
// network port's, and its code.
thread_local bool lastFailureNetwork = false;
// Has meaning only while lastFailureNetwork is true; useLocal leaves the old code in place.
thread_local uint32_t lastNetworkError = 0;

// The codes of a malformed name: the link refuses such names itself, before opening.
constexpr uint32_t kMalformedNameCode = 0x10002;

}  // namespace

// The constant false lets callers write "transport call || fail(code)": success skips the record,
// and failure stores the code and returns false in one step.
bool NetworkPortsPlatform::fail(uint32_t code) {
    lastFailureNetwork = true;
    lastNetworkError = code;
    return false;
}

// Runs before the local call whether or not that call will fail, since otherwise an older network
// code would hide a new local one. A successful network call does not clear the record, much as
// with errno.
void NetworkPortsPlatform::useLocal() { lastFailureNetwork = false; }

// Hands out a shared copy, so a transport in use on one thread outlives a close on another. The
// lock covers only the lookup, so a long read or write on one port does not hold up the others.
std::shared_ptr<NetworkTransport> NetworkPortsPlatform::transportOf(PortHandle port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = open_.find(port);
    return found == open_.end() ? nullptr : found->second;
}

PortHandle NetworkPortsPlatform::openExclusive(const std::string& deviceName) { return open(deviceName, nullptr); }

PortHandle NetworkPortsPlatform::openExclusiveUnlessStopped(const std::string& deviceName, ReaderWake& stop) {
    return open(deviceName, &stop);
}

// A null stop means that the connect cannot be ended early. Only the network path uses stop; the
// choice between the paths rests on how the name looks, so a malformed network name fails here and
// is not tried as a local device.
PortHandle NetworkPortsPlatform::open(const std::string& deviceName, ReaderWake* stop) {
    if (!looksLikeNetworkPort(deviceName)) {
        useLocal();
        return local_.openExclusive(deviceName);
    }
    const std::optional<NetworkPortName> parsed = parseNetworkPortName(deviceName);
    if (!parsed) {
        fail(kMalformedNameCode);
        return kNoPort;
    }
    // Both functions capture this, so the platform must outlive the transports it opens.
    const NetworkTransportContext context{[this] { return local_.nowMs(); }, [this] { return local_.makeReaderWake(); }};
    uint32_t code = 0;
    std::shared_ptr<NetworkTransport> transport = openNetworkTransport(*parsed, deviceName, context, stop, code);
    if (!transport) {
        fail(code);
        return kNoPort;
    }
    // Taken only after the connect, which may last until its time-out; holding it earlier would
    // stall lookups for the ports already open.
    std::lock_guard<std::mutex> lock(mutex_);
    // Steps of four keep the handles odd: 0x40000001, 0x40000005, 0x40000009. The counter only
    // grows, so a closed handle is not given to a later port. It is a plain integer and needs the
    // lock.
    const PortHandle handle = kFirstNetworkHandle + 4 * nextHandle_++;
    open_[handle] = std::move(transport);
    return handle;
}

bool NetworkPortsPlatform::close(PortHandle port) {
    // Declared outside the locked block so that, if this is the last reference, the transport is
    // destroyed after the mutex is released. If another call still holds a copy, the transport
    // lives until that call ends.
    std::shared_ptr<NetworkTransport> closing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = open_.find(port);
        if (found != open_.end()) {
            closing = std::move(found->second);
            open_.erase(found);
        }
    }
    if (closing) return true;
    useLocal();
    return local_.close(port);
}

bool NetworkPortsPlatform::readLineSettings(PortHandle port, LineSettings& settings) {
    if (const auto transport = transportOf(port)) {
        settings = transport->lineSettings();
        return true;
    }
    useLocal();
    return local_.readLineSettings(port, settings);
}

bool NetworkPortsPlatform::applyLineSettings(PortHandle port, const LineSettings& settings) {
    uint32_t code = 0;
    if (const auto transport = transportOf(port)) return transport->applyLineSettings(settings, code) || fail(code);
    useLocal();
    return local_.applyLineSettings(port, settings);
}

bool NetworkPortsPlatform::applyTimeouts(PortHandle port, const Timeouts& timeouts) {
    if (const auto transport = transportOf(port)) {
        // The write limit is the one time-out a network transport takes; the read time-outs have
        // no effect on it.
        transport->setWriteTimeout(timeouts.writeTotalConstantMs);
        return true;
    }
    useLocal();
    return local_.applyTimeouts(port, timeouts);
}

void NetworkPortsPlatform::purge(PortHandle port) {
    // What a server sent is the device's, never a stale leftover in a driver's queue.
    if (!transportOf(port)) local_.purge(port);
}

bool NetworkPortsPlatform::countWaitingBytes(PortHandle port, uint32_t& waiting) {
    uint32_t code = 0;
    if (const auto transport = transportOf(port)) return transport->countWaitingBytes(waiting, code) || fail(code);
    useLocal();
    return local_.countWaitingBytes(port, waiting);
}

bool NetworkPortsPlatform::read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) {
    uint32_t code = 0;
    if (const auto transport = transportOf(port)) return transport->read(buffer, count, bytesRead, code) || fail(code);
    useLocal();
    return local_.read(port, buffer, count, bytesRead);
}

WriteOutcome NetworkPortsPlatform::write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                                         uint32_t& written) {
    if (const auto transport = transportOf(port)) {
        uint32_t code = 0;
        const WriteOutcome outcome = transport->write(buffer, length, stop, written, code);
        // Only Failed carries a code to keep; other outcomes leave the thread's record as it was.
        if (outcome == WriteOutcome::Failed) fail(code);
        return outcome;
    }
    useLocal();
    return local_.write(port, buffer, length, stop, written);
}

uint32_t NetworkPortsPlatform::lastErrorCode() { return lastFailureNetwork ? lastNetworkError : local_.lastErrorCode(); }

uint32_t NetworkPortsPlatform::currentErrorCode() {
    return lastFailureNetwork ? lastNetworkError : local_.currentErrorCode();
}

std::string NetworkPortsPlatform::errorText(uint32_t code) {
    // The code must also match the recorded one, since a number from elsewhere may belong to the
    // local platform's codes. After a malformed name, 0x10002 gets the list of accepted forms,
    // while any other number goes to the local platform.
    if (lastFailureNetwork && code == lastNetworkError) {
        if (code == kMalformedNameCode) return std::string("Not one of ") + kNetworkPortForms;
        return socketErrorText(code);
    }
    return local_.errorText(code);
}

bool NetworkPortsPlatform::meansPortHeld(uint32_t code) {
    // A server serves whoever connects: it is never held in the local sense.
    return !lastFailureNetwork && local_.meansPortHeld(code);
}

std::string NetworkPortsPlatform::openFailureAdvice(const std::string& deviceName, uint32_t code) {
    // Goes by the name and not by the failure record, so the answer does not depend on the calling
    // thread.
    if (looksLikeNetworkPort(deviceName)) return std::string();
    return local_.openFailureAdvice(deviceName, code);
}

InputWait NetworkPortsPlatform::awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) {
    // A network wait leaves taken untouched: arrived bytes are fetched through read.
    if (const auto transport = transportOf(port)) return transport->awaitInput(wake, timeoutMs);
    return local_.awaitInput(port, wake, timeoutMs, taken);
}

bool NetworkPortsPlatform::meansDeviceGone(uint32_t code) {
    return lastFailureNetwork ? socketMeansGone(code) : local_.meansDeviceGone(code);
}

bool NetworkPortsPlatform::setModemLines(PortHandle port, bool dtr, bool rts) {
    uint32_t code = 0;
    if (const auto transport = transportOf(port)) return transport->setModemLines(dtr, rts, code) || fail(code);
    useLocal();
    return local_.setModemLines(port, dtr, rts);
}

SerialPlatform& systemPlatform() {
    // Built on the first call and shared by all callers, so that a handle opened through one
    // reference is found through another.
    static NetworkPortsPlatform platform(localSystemPlatform());
    return platform;
}

}  // namespace serial
