// rfc2217://: the device's bytes inside telnet, the line settings and DTR/RTS as
// COM-PORT-OPTION requests. The session's logic is the codec's (serial/network); this
// file moves its bytes, asks it about its deadlines while the reader waits, and writes
// what it has to say as console lines. What the server sends is read on the reader's
// thread; requests go out from the window's; every send goes out whole, one at a time.
#include <algorithm>
#include <iostream>

#include "serial/link/console_line.h"
#include "serial/transports/network_transport.h"

namespace serial {
namespace {

constexpr uint32_t kReadChunk = 64u << 10;
// A request or an answer is a few bytes; a server that takes none of them for this
// long is not reading at all.
constexpr uint32_t kControlSendTimeoutMs = 1000;

void tell(const std::vector<std::string>& notices) {
    for (const auto& notice : notices) consoleLine(std::cout, notice);
}

class Rfc2217Transport : public NetworkTransport {
public:
    Rfc2217Transport(std::unique_ptr<SocketStream> socket, const std::string& name,
                     const NetworkTransportContext& context)
        : NetworkTransport(std::move(socket), name), context_(context), client_(name), neverStopped_(context.makeWake()) {
        const std::string offers = client_.start(context_.nowMs());
        uint32_t code = 0;
        sendControl(offers, code);
    }

    bool applyLineSettings(const LineSettings& settings, uint32_t& code) override {
        std::string send;
        {
            std::lock_guard<std::mutex> lock(session_);
            const uint64_t now = context_.nowMs();
            client_.requestLine(settings.baudRate, settings.byteSize, settings.parity, settings.stopBits, now, send);
            client_.requestFlowControl(settings.flowControl, now, send);
        }
        keepLine(settings);
        socket_->nudge();
        return sendControl(send, code);
    }

    bool setModemLines(bool dtr, bool rts, uint32_t& code) override {
        std::string send;
        {
            std::lock_guard<std::mutex> lock(session_);
            const uint64_t now = context_.nowMs();
            client_.requestDtr(dtr, now, send);
            client_.requestRts(rts, now, send);
        }
        socket_->nudge();
        return sendControl(send, code);
    }

    bool countWaitingBytes(uint32_t& waiting, uint32_t& code) override {
        if (data_.empty() && !takeFromServer(code)) return false;
        waiting = static_cast<uint32_t>(data_.size());
        return true;
    }

    bool read(void* buffer, uint32_t count, uint32_t& bytesRead, uint32_t&) override {
        bytesRead = std::min<uint32_t>(count, static_cast<uint32_t>(data_.size()));
        std::copy_n(data_.data(), bytesRead, static_cast<char*>(buffer));
        data_.erase(0, bytesRead);
        return true;
    }

    InputWait awaitInput(ReaderWake& wake, uint32_t timeoutMs) override;

    WriteOutcome write(const void* buffer, uint32_t length, ReaderWake& stop, uint32_t& written,
                       uint32_t& code) override {
        const char* bytes = static_cast<const char*>(buffer);
        std::string encoded;
        {
            std::lock_guard<std::mutex> lock(session_);
            client_.encodeData(bytes, length, encoded);
        }
        uint32_t sent = 0;
        WriteOutcome outcome = WriteOutcome::Done;
        {
            std::lock_guard<std::mutex> sending(sending_);
            outcome = socket_->sendAll(encoded.data(), static_cast<uint32_t>(encoded.size()), stop, writeTimeoutMs_,
                                       sent, code);
        }
        written = outcome == WriteOutcome::Done ? length : deviceBytesIn(bytes, length, sent);
        return outcome;
    }

private:
    // How many of the device's bytes the first `sent` bytes of their encoding carry whole.
    static uint32_t deviceBytesIn(const char* bytes, uint32_t length, uint32_t sent) {
        uint32_t carried = 0;
        for (uint32_t used = 0; carried < length; ++carried) {
            used += static_cast<uint8_t>(bytes[carried]) == network::telnet::kIac ? 2 : 1;
            if (used > sent) break;
        }
        return carried;
    }

    bool sendControl(const std::string& send, uint32_t& code) {
        if (send.empty()) return true;
        uint32_t sent = 0;
        std::lock_guard<std::mutex> sending(sending_);
        return socket_->sendAll(send.data(), static_cast<uint32_t>(send.size()), *neverStopped_,
                                kControlSendTimeoutMs, sent, code) == WriteOutcome::Done;
    }

    // Reads what the server sent and hands it to the session: the device's bytes to
    // data_, its answers to the server, its notices to the console.
    bool takeFromServer(uint32_t& code) {
        uint32_t raw = 0;
        if (!socket_->waitingBytes(raw, code)) return false;
        if (raw == 0) return true;
        std::string bytes(std::min(raw, kReadChunk), '\0');
        uint32_t got = 0;
        if (!socket_->receive(&bytes[0], static_cast<uint32_t>(bytes.size()), got, code)) return false;
        network::SessionOutput out;
        {
            std::lock_guard<std::mutex> lock(session_);
            client_.receive(bytes.data(), got, context_.nowMs(), out);
        }
        data_ += out.data;
        tell(out.notices);
        uint32_t sendCode = 0;
        // A server that takes no answers shows itself in the next read or write.
        sendControl(out.send, sendCode);
        return true;
    }

    // The notices due by now; the next deadline, or kNoDeadline.
    uint64_t expireDue(uint64_t now) {
        std::vector<std::string> notices;
        uint64_t next = network::kNoDeadline;
        {
            std::lock_guard<std::mutex> lock(session_);
            if (client_.nextDeadline() <= now) notices = client_.expire(now);
            next = client_.nextDeadline();
        }
        tell(notices);
        return next;
    }

    NetworkTransportContext context_;
    std::mutex session_;  // the client's state, for the reader and the window
    network::Rfc2217Client client_;
    std::mutex sending_;  // one send at a time, so that none lands inside another
    std::unique_ptr<ReaderWake> neverStopped_;
    std::string data_;  // the device's bytes decoded and not read yet; the reader's alone
};

InputWait Rfc2217Transport::awaitInput(ReaderWake& wake, uint32_t timeoutMs) {
    if (!data_.empty()) return InputWait::Ready;
    const uint64_t start = context_.nowMs();
    for (;;) {
        const uint64_t now = context_.nowMs();
        const uint64_t deadline = expireDue(now);
        const uint64_t elapsed = now - start;
        if (timeoutMs != kWaitForever && elapsed >= timeoutMs) return InputWait::TimedOut;
        uint64_t limit = timeoutMs == kWaitForever ? kWaitForever : timeoutMs - elapsed;
        // The session's next deadline ends the wait first, so that its line is not late; a
        // request made meanwhile nudges the wait to take its deadline.
        if (deadline != network::kNoDeadline) limit = std::min<uint64_t>(limit, deadline > now ? deadline - now : 0);
        const InputWait waited = socket_->wait(wake, static_cast<uint32_t>(std::min<uint64_t>(limit, kWaitForever)));
        if (waited != InputWait::TimedOut) return waited;
    }
}

}  // namespace

std::unique_ptr<NetworkTransport> makeRfc2217Transport(std::unique_ptr<SocketStream> socket, const std::string& name,
                                                       const NetworkTransportContext& context) {
    return std::make_unique<Rfc2217Transport>(std::move(socket), name, context);
}

}  // namespace serial
