// A port on another machine, open: one TCP connection and what it carries. A raw TCP
// port (socket://) carries the device's bytes as they are; an RFC 2217 port (rfc2217://)
// carries them inside telnet, with the line settings and DTR/RTS as requests the server
// applies to its device. The network ports platform keeps one of these per open port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "serial/network/rfc2217_client.h"
#include "serial/ports/network_port_name.h"
#include "serial/transports/serial_platform.h"
#include "serial/transports/socket_stream.h"

namespace serial {

constexpr uint32_t kNetworkConnectTimeoutMs = 5000;

class NetworkTransport {
public:
    virtual ~NetworkTransport() = default;

    // What the link last applied (nothing of it read back from the device).
    LineSettings lineSettings() const;
    virtual bool applyLineSettings(const LineSettings& settings, uint32_t& code) = 0;
    void setWriteTimeout(uint32_t milliseconds) { writeTimeoutMs_ = milliseconds; }
    virtual bool setModemLines(bool dtr, bool rts, uint32_t& code) = 0;
    // The reader's: bytes of the device that wait, read, and the wait for them.
    virtual bool countWaitingBytes(uint32_t& waiting, uint32_t& code) = 0;
    virtual bool read(void* buffer, uint32_t count, uint32_t& bytesRead, uint32_t& code) = 0;
    virtual InputWait awaitInput(ReaderWake& wake, uint32_t timeoutMs) = 0;
    // The writer's: the device's bytes to the server.
    virtual WriteOutcome write(const void* buffer, uint32_t length, ReaderWake& stop, uint32_t& written,
                               uint32_t& code) = 0;

protected:
    NetworkTransport(std::unique_ptr<SocketStream> socket, std::string name)
        : socket_(std::move(socket)), name_(std::move(name)) {}
    void keepLine(const LineSettings& settings);

    std::unique_ptr<SocketStream> socket_;
    const std::string name_;
    uint32_t writeTimeoutMs_ = 0;

private:
    mutable std::mutex lineUse_;
    LineSettings line_;
};

// What a network transport needs of the platform around it.
struct NetworkTransportContext {
    std::function<uint64_t()> nowMs;
    std::function<std::unique_ptr<ReaderWake>()> makeWake;
};

// The two kinds on a connection made (raw_tcp_transport.cpp, rfc2217_transport.cpp).
std::unique_ptr<NetworkTransport> makeRawTcpTransport(std::unique_ptr<SocketStream> socket, const std::string& name);
std::unique_ptr<NetworkTransport> makeRfc2217Transport(std::unique_ptr<SocketStream> socket, const std::string& name,
                                                       const NetworkTransportContext& context);

// Connects to the port named (connect time-out kNetworkConnectTimeoutMs, given up when
// stop, if any, is signalled): its transport, or nothing and the code.
std::unique_ptr<NetworkTransport> openNetworkTransport(const NetworkPortName& port, const std::string& name,
                                                       const NetworkTransportContext& context, ReaderWake* stop,
                                                       uint32_t& code);

}  // namespace serial
