// socket://: the device's bytes as they are, both ways. The line settings have nothing
// to act on (the server's end sets its device), which the first of them says once.
#include <atomic>
#include <iostream>

#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/transports/network_transport.h"

namespace serial {
namespace {

// Passes each call straight to the socket and buffers nothing, so the waiting count is the
// socket's own. Its one piece of state is whether the notice has been given.
class RawTcpTransport : public NetworkTransport {
public:
    RawTcpTransport(std::unique_ptr<SocketStream> socket, const std::string& name)
        : NetworkTransport(std::move(socket), name) {}

    bool applyLineSettings(const LineSettings& settings, uint32_t&) override {
        if (!toldOfLine_) {
            consoleLine(std::cout, "useSerial:: ", safeName(name_),
                        " is raw TCP: the baud rate and line settings have nothing to act on");
            toldOfLine_ = true;
        }
        // Kept although nothing uses them on the wire, so that lineSettings returns what was last
        // asked for.
        keepLine(settings);
        return true;
    }
    // Unlike line settings, which are accepted and kept, DTR and RTS are refused with a code, so
    // the caller learns that the lines did not change.
    bool setModemLines(bool, bool, uint32_t& code) override {
        code = kNoModemLinesCode;
        return false;
    }
    bool countWaitingBytes(uint32_t& waiting, uint32_t& code) override { return socket_->waitingBytes(waiting, code); }
    bool read(void* buffer, uint32_t count, uint32_t& bytesRead, uint32_t& code) override {
        return socket_->receive(static_cast<char*>(buffer), count, bytesRead, code);
    }
    InputWait awaitInput(ReaderWake& wake, uint32_t timeoutMs) override { return socket_->wait(wake, timeoutMs); }
    WriteOutcome write(const void* buffer, uint32_t length, ReaderWake& stop, uint32_t& written,
                       uint32_t& code) override {
        // One byte on the wire is one device byte, so the socket's count goes into written without
        // conversion, even after a partial send.
        return socket_->sendAll(static_cast<const char*>(buffer), length, stop, writeTimeoutMs_, written, code);
    }

private:
    std::atomic<bool> toldOfLine_{false};
};

}  // namespace

// Takes over a socket that is already connected; nothing is sent here.
std::unique_ptr<NetworkTransport> makeRawTcpTransport(std::unique_ptr<SocketStream> socket, const std::string& name) {
    return std::make_unique<RawTcpTransport>(std::move(socket), name);
}

}  // namespace serial
