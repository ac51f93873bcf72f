#include "serial/transports/network_transport.h"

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
                                                       const NetworkTransportContext& context, uint32_t& code) {
    std::unique_ptr<SocketStream> socket = SocketStream::connect(port.host, port.port, kNetworkConnectTimeoutMs, code);
    if (!socket) return nullptr;
    if (port.scheme == NetworkScheme::RawTcp) return makeRawTcpTransport(std::move(socket), name);
    return makeRfc2217Transport(std::move(socket), name, context);
}

}  // namespace serial
