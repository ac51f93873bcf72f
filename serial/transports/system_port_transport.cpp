// A system port's transport: one handle of the system's port calls (system_ports.h).
#include <atomic>

#include "serial/transports/system_ports.h"

namespace serial {
namespace {

// Holds one open handle and passes each call on with it to the SystemPorts that opened it. It owns
// the handle: dropping the transport closes the port through ports_, so the SystemPorts has to
// outlive its transports.
class SystemPortTransport : public Transport {
public:
    SystemPortTransport(SystemPorts& ports, PortHandle handle) : ports_(ports), handle_(handle) {}
    ~SystemPortTransport() override { close(); }

    PortHandle handle() const override { return handle_; }
    // The exchange lets one caller alone reach ports_.close, even when two threads close at once.
    // Later calls return true without touching the handle, whose number the system may have given
    // out again. A failed first close returns false once and is not retried, since the flag is
    // already set.
    bool close() override { return closed_.exchange(true) || ports_.close(handle_); }
    bool readLineSettings(LineSettings& settings) override { return ports_.readLineSettings(handle_, settings); }
    bool applyLineSettings(const LineSettings& settings) override {
        return ports_.applyLineSettings(handle_, settings);
    }
    bool applyTimeouts(const Timeouts& timeouts) override { return ports_.applyTimeouts(handle_, timeouts); }
    void purge() override {
        if (!closed_) ports_.purge(handle_);
    }
    bool countWaitingBytes(uint32_t& waiting) override { return ports_.countWaitingBytes(handle_, waiting); }
    bool read(void* buffer, uint32_t count, uint32_t& bytesRead) override {
        return ports_.read(handle_, buffer, count, bytesRead);
    }
    WriteOutcome write(const void* buffer, uint32_t length, ReaderWake& stop, uint32_t& written) override {
        return ports_.write(handle_, buffer, length, stop, written);
    }
    InputWait awaitInput(ReaderWake& wake, uint32_t timeoutMs, std::string& taken) override {
        return ports_.awaitInput(handle_, wake, timeoutMs, taken);
    }
    bool setModemLines(bool dtr, bool rts) override { return ports_.setModemLines(handle_, dtr, rts); }
    uint32_t lastErrorCode() const override { return ports_.lastErrorCode(); }
    std::string errorText(uint32_t code) const override { return ports_.errorText(code); }
    bool meansDeviceGone(uint32_t code) const override { return ports_.meansDeviceGone(code); }

private:
    SystemPorts& ports_;
    const PortHandle handle_;
    std::atomic<bool> closed_{false};
};

}  // namespace

// Fills failure only when the open fails; on success it stays as the caller passed it.
std::unique_ptr<Transport> SystemPorts::open(const std::string& name, ReaderWake*, OpenFailure& failure) {
    const PortHandle handle = openExclusive(name);
    if (handle != kNoPort) return std::make_unique<SystemPortTransport>(*this, handle);
    // Clears what an earlier attempt left in a reused failure, such as a permittedGroup, which
    // would otherwise outlast a refusal of another kind.
    failure = OpenFailure();
    failure.code = lastErrorCode();
    failure.refusal = refusalOf(failure.code);
    failure.text = errorText(failure.code);
    // Read after the text, as the system has it then.
    failure.currentCode = currentErrorCode();
    if (failure.refusal == OpenRefusal::NoPermission) describeRefusal(name, failure);
    return nullptr;
}

}  // namespace serial
