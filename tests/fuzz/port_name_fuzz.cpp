// Any text as a list entry, and as a device description: the device name cut out of an
// entry is always part of it and starts with "COM", and the port box's label leads with it, and a friendly name built from any
// description stays within 259 bytes and always gives its own alias back. A description
// made safe holds no control character and only well-formed UTF-8, also once cut.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/ports/network_port_name.h"
#include "serial/ports/port_list.h"
#include "serial/ports/sysfs_discovery.h"
#include "text/utf8_text.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkEntry(const std::string& entry) {
    const std::vector<std::string> list{entry};
    const std::string name = portNameFromEntry(0, list);
    require(portNameFromEntry(-1, list).empty() && portNameFromEntry(1, list).empty());
    // The port box shows the entry as it is or led by the name that connect opens.
    const std::string label = portLabel(entry);
    require(label == entry || (!name.empty() && label.compare(0, name.size(), name) == 0));
    if (serial::parseNetworkPortName(entry)) {
        require(name == entry && label == entry);
        return;
    }
    if (entry.find("COM") == std::string::npos) {
        require(name.empty());
        return;
    }
    require(name.compare(0, 3, "COM") == 0);
    const size_t tail = entry.size() - name.size();
    const bool atEnd = entry.size() >= name.size() && entry.compare(tail, std::string::npos, name) == 0;
    const bool inClosingGroup = entry.size() >= name.size() + 2 && entry.back() == ')' &&
                                entry.compare(tail - 2, name.size() + 1, "(" + name) == 0;
    require(atEnd || inClosingGroup);
}

void checkFriendlyName(const std::string& description, unsigned aliasNumber) {
    const std::string alias = "COM" + std::to_string(aliasNumber);
    const std::string friendly = serial::friendlyPortName(description, "/dev/ttyUSB0", alias);
    require(friendly.size() <= 259);
    require(portNameFromEntry(0, {friendly}) == alias);
}

bool isSafeText(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text.data() + at, text.size() - at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) return false;
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) return false;
        at += length;
    }
    return true;
}

void checkSafeDescription(const std::string& description) {
    const std::string safe = serial::safeDescription(description);
    require(isSafeText(safe));
    require(safe.find("  ") == std::string::npos && (safe.empty() || (safe.front() != ' ' && safe.back() != ' ')));
    require(serial::safeDescription(safe) == safe);
    require(isSafeText(serial::friendlyPortName(safe, "/dev/ttyUSB0", "COM1")));
}

// A network port's parts name the same port again, and hold nothing a connect could
// take for another host or port.
void checkNetworkName(const std::string& name) {
    const auto parsed = serial::parseNetworkPortName(name);
    if (!parsed) return;
    require(serial::looksLikeNetworkPort(name) && parsed->port != 0 && !parsed->host.empty());
    require(parsed->host.find_first_of("[]/@?# ") == std::string::npos);
    const bool ipv6 = parsed->host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + parsed->host + "]" : parsed->host;
    const char* scheme = parsed->scheme == serial::NetworkScheme::Rfc2217 ? "rfc2217://" : "socket://";
    const auto again = serial::parseNetworkPortName(scheme + host + ":" + std::to_string(parsed->port));
    require(again && again->scheme == parsed->scheme && again->host == parsed->host && again->port == parsed->port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkEntry(text);
    checkFriendlyName(text, size == 0 ? 1 : 1u + data[0]);
    checkSafeDescription(text);
    checkNetworkName(text);
    return 0;
}
