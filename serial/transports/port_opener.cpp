/*
 * Opens a port by name and returns an object that owns it. For network names it parses, connects
 * and wraps the network transport in the interface that local ports share. A failed open is
 * described in the caller's OpenFailure; later failures leave a code for the calling thread, which
 * the port's lastErrorCode reads. A closed network port object stays usable as an object, but its
 * transfers and settings calls fail with kConnectionClosedCode.
 */
#include "serial/transports/port_opener.h"

#include "serial/ports/network_port_name.h"
#include "serial/ports/port_directory.h"
#include "serial/transports/network_transport.h"
#include "serial/transports/system_ports.h"

namespace serial {
namespace {

// Network handles are odd, which no Windows handle is (they are multiples of four), and
// start far above any descriptor.
constexpr std::intptr_t kFirstNetworkHandle = 0x40000001;

// The code of a malformed name: the link refuses such names itself, before opening.
constexpr uint32_t kMalformedNameCode = 0x10002;

// Per thread, as the system keeps its own.
thread_local uint32_t lastNetworkError = 0;

// The malformed-name code is defined here and is not a socket error, so it is handled before the
// socket texts are asked.
std::string networkErrorText(uint32_t code) {
    if (code == kMalformedNameCode) return std::string("Not one of ") + kNetworkPortForms;
    return socketErrorText(code);
}

// A network transport as the link sees every port.
class NetworkPort : public Transport {
public:
    NetworkPort(std::unique_ptr<NetworkTransport> transport, PortHandle handle)
        : transport_(std::move(transport)), handle_(handle) {}

    PortHandle handle() const override { return handle_; }
    // An empty transport_ is the closed state that the calls below test for, and closing twice
    // does no harm. No lock guards transport_, so close must not run while another thread is
    // inside a call on this port.
    bool close() override {
        transport_.reset();
        return true;
    }
    bool readLineSettings(LineSettings& settings) override {
        if (!transport_) return fail(kConnectionClosedCode);
        settings = transport_->lineSettings();
        return true;
    }
    bool applyLineSettings(const LineSettings& settings) override {
        // Preset for a closed port: with no transport the && stops early and fail gets this code.
        // With one, the transport supplies the code of its own failure.
        uint32_t code = kConnectionClosedCode;
        return (transport_ && transport_->applyLineSettings(settings, code)) || fail(code);
    }
    bool applyTimeouts(const Timeouts& timeouts) override {
        if (!transport_) return fail(kConnectionClosedCode);
        transport_->setWriteTimeout(timeouts.writeTotalConstantMs);
        return true;
    }
    // What a server sent is the device's, never a stale leftover in a driver's queue.
    void purge() override {}
    bool countWaitingBytes(uint32_t& waiting) override {
        uint32_t code = kConnectionClosedCode;
        return (transport_ && transport_->countWaitingBytes(waiting, code)) || fail(code);
    }
    bool read(void* buffer, uint32_t count, uint32_t& bytesRead) override {
        uint32_t code = kConnectionClosedCode;
        return (transport_ && transport_->read(buffer, count, bytesRead, code)) || fail(code);
    }
    WriteOutcome write(const void* buffer, uint32_t length, ReaderWake& stop, uint32_t& written) override {
        // Cleared first so that a closed port reports nothing written.
        written = 0;
        uint32_t code = kConnectionClosedCode;
        const WriteOutcome outcome =
            transport_ ? transport_->write(buffer, length, stop, written, code) : WriteOutcome::Failed;
        if (outcome == WriteOutcome::Failed) fail(code);
        return outcome;
    }
    InputWait awaitInput(ReaderWake& wake, uint32_t timeoutMs, std::string&) override {
        // A closed port answers Ready to end the wait at once; the countWaitingBytes or read that
        // follows then fails and gives the reason.
        return transport_ ? transport_->awaitInput(wake, timeoutMs) : InputWait::Ready;
    }
    bool setModemLines(bool dtr, bool rts) override {
        uint32_t code = kConnectionClosedCode;
        return (transport_ && transport_->setModemLines(dtr, rts, code)) || fail(code);
    }
    // The code belongs to the thread and not to this port, so a failure on another network port on
    // the same thread replaces it. Ask right after the failing call.
    uint32_t lastErrorCode() const override { return lastNetworkError; }
    std::string errorText(uint32_t code) const override { return networkErrorText(code); }
    bool meansDeviceGone(uint32_t code) const override { return socketMeansGone(code); }

private:
    static bool fail(uint32_t code) {
        lastNetworkError = code;
        return false;
    }

    std::unique_ptr<NetworkTransport> transport_;
    const PortHandle handle_;
};

}  // namespace

std::unique_ptr<Transport> PortOpenerByName::open(const std::string& name, ReaderWake* stop, OpenFailure& failure) {
    // Decided by the look of the name alone, so a malformed network name is reported as such and
    // never reaches the local opener.
    if (looksLikeNetworkPort(name)) return openNetwork(name, stop, failure);
    return local_.open(name, stop, failure);
}

std::unique_ptr<Transport> PortOpenerByName::openNetwork(const std::string& name, ReaderWake* stop,
                                                         OpenFailure& failure) {
    // Wipes whatever an earlier attempt left in the caller's object, on success as well.
    failure = OpenFailure();
    // Stands if parsing fails, because the transport then stays null and the connect is never
    // tried. Once the name parses, a failed connect supplies its own code.
    uint32_t code = kMalformedNameCode;
    std::unique_ptr<NetworkTransport> transport;
    if (const std::optional<NetworkPortName> parsed = parseNetworkPortName(name)) {
        // The functions capture this and are handed to the transport, so the opener must outlive
        // the ports it opens.
        const NetworkTransportContext context{[this] { return services_.nowMs(); },
                                              [this] { return services_.makeReaderWake(); }};
        transport = openNetworkTransport(*parsed, name, context, stop, code);
    }
    if (!transport) {
        // A server serves whoever connects: never held in the local sense.
        failure.code = code;
        // The network side has a single code for a failure, so both fields carry it.
        failure.currentCode = code;
        failure.text = networkErrorText(code);
        return nullptr;
    }
    // Drawn only after a successful connect. The atomic counter lets opens on several threads get
    // distinct handles without a lock: 0x40000001, then 0x40000005, and so on.
    const PortHandle handle = kFirstNetworkHandle + 4 * nextHandle_++;
    return std::make_unique<NetworkPort>(std::move(transport), handle);
}

SerialSystem systemPlatform() {
    // Each call builds a new SerialSystem around this one opener, so network handles do not repeat
    // between them.
    static PortOpenerByName ports(localSystemPorts(), localSystemServices());
    return SerialSystem(localSystemServices(), ports, localPortDirectory());
}

}  // namespace serial
