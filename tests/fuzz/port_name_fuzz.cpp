// Any text as a list entry, and as a device description: the device name cut out of an
// entry is always part of it and starts with "COM", and a friendly name built from any
// description stays within 259 bytes and always gives its own alias back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/port_list.h"
#include "serial/sysfs_discovery.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkEntry(const std::string& entry) {
    const std::vector<std::string> list{entry};
    const std::string name = portNameFromEntry(0, list);
    require(portNameFromEntry(-1, list).empty() && portNameFromEntry(1, list).empty());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkEntry(text);
    checkFriendlyName(text, size == 0 ? 1 : 1u + data[0]);
    return 0;
}
