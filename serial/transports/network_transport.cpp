/*
 * Connects to a network port and wraps the socket in the transport its scheme calls for. It also
 * keeps the line settings last applied, under a lock because one thread may read them while
 * another applies new ones.
 */
#include "serial/transports/network_transport.h"

#include "serial/link/device_text.h"

namespace serial {

LineSettings NetworkTransport::lineSettings() const {
    std::lock_guard<std::mutex> lock(lineUse_);
    return line_;
}

void NetworkTransport::keepLine(const LineSettings& settings) {
    std::lock_guard<std::mutex> lock(lineUse_);
    line_ = settings;
}

std::unique_ptr<NetworkTransport> openNetworkTransport(const NetworkPortName& port, const std::string& name,
                                                       const NetworkTransportContext& context, ReaderWake* stop,
                                                       uint32_t& code) {
    std::unique_ptr<SocketStream> socket =
        SocketStream::connect(port.host, port.port, kNetworkConnectTimeoutMs, stop, code);
    if (!socket) return nullptr;
    // Any scheme but RawTcp is treated as RFC 2217, so a new scheme needs its own branch before
    // this falls through. The raw transport gets the name unaltered and cleans it when printing.
    if (port.scheme == NetworkScheme::RawTcp) return makeRawTcpTransport(std::move(socket), name);
    // The session's notices name the port as the user gave it, made fit for one line.
    return makeRfc2217Transport(std::move(socket), safeName(name), context);
}

}  // namespace serial
