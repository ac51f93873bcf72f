// Ports on other machines, named as pyserial names them: rfc2217://HOST:PORT (telnet's
// COM port control) and socket://HOST:PORT (raw TCP). HOST is a name, an IPv4 address or
// an IPv6 address in brackets. A local port's name never holds "://".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace serial {

enum class NetworkScheme : uint8_t { Rfc2217, RawTcp };

struct NetworkPortName {
    NetworkScheme scheme = NetworkScheme::RawTcp;
    std::string host;  // without the brackets of an IPv6 address
    uint16_t port = 0;
};

// The forms understood, for the line that refuses any other.
extern const char* const kNetworkPortForms;

// Whether the name is meant as a network port (it holds "://"), well formed or not.
bool looksLikeNetworkPort(const std::string& name);

// The parts of a well-formed name; nothing for a local port's name or a malformed one
// (another scheme, no host, a port outside 1..65535, anything after the port).
std::optional<NetworkPortName> parseNetworkPortName(const std::string& name);

// The line that refuses a malformed network port name.
std::string networkPortRefusal(const std::string& name);

}  // namespace serial
