/*
 * Recognises and takes apart the names of ports reached over a network. The prefix picks the
 * scheme, the rest is split into host and port, and both halves must pass character and range
 * checks before a result is returned. A looser test for "://" lets a malformed network name be
 * told from a local one, and the refusal line then lists the accepted forms.
 */
#include "serial/ports/network_port_name.h"

#include "serial/link/device_text.h"

namespace serial {
namespace {

constexpr const char* kRfc2217Prefix = "rfc2217://";
constexpr const char* kSocketPrefix = "socket://";

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool isIpv6Char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Empty text fails too, which is how a name without a host is refused.
bool allOf(const std::string& text, bool (*accepted)(char)) {
    for (const char c : text) {
        if (!accepted(c)) return false;
    }
    return !text.empty();
}

std::optional<uint16_t> parsePort(const std::string& text) {
    // Five digits reach at most 99999, so the sum cannot overflow; the range check afterwards
    // refuses 0 and 65536 upwards.
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

}  // namespace

const char* const kNetworkPortForms = "rfc2217://HOST:PORT or socket://HOST:PORT (HOST a name, IPv4 or [IPv6])";

bool looksLikeNetworkPort(const std::string& name) { return name.find("://") != std::string::npos; }

std::optional<NetworkPortName> parseNetworkPortName(const std::string& name) {
    NetworkPortName parsed;
    std::string rest;
    if (startsWith(name, kRfc2217Prefix)) {
        parsed.scheme = NetworkScheme::Rfc2217;
        rest = name.substr(std::string(kRfc2217Prefix).size());
    } else if (startsWith(name, kSocketPrefix)) {
        parsed.scheme = NetworkScheme::RawTcp;
        rest = name.substr(std::string(kSocketPrefix).size());
    } else {
        return std::nullopt;
    }
    size_t colon = 0;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        // The port's colon must directly follow the bracket: in "[::1]:2217" the bracket is at 4
        // and the colon at 5.
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return std::nullopt;
        parsed.host = rest.substr(1, close - 1);
        if (!allOf(parsed.host, isIpv6Char) || parsed.host.find(':') == std::string::npos) return std::nullopt;
        colon = close + 1;
    } else {
        // The first colon ends the host, so an unbracketed "::1:80" leaves an empty host and is
        // refused.
        colon = rest.find(':');
        if (colon == std::string::npos) return std::nullopt;
        parsed.host = rest.substr(0, colon);
        if (!allOf(parsed.host, isNameChar)) return std::nullopt;
    }
    const std::optional<uint16_t> port = parsePort(rest.substr(colon + 1));
    if (!port) return std::nullopt;
    parsed.port = *port;
    return parsed;
}

std::string networkPortRefusal(const std::string& name) {
    return "useSerial:: " + safeName(name) + " is not a network port: the forms understood are " + kNetworkPortForms;
}

}  // namespace serial
