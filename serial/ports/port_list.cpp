#include "serial/ports/port_list.h"

#include "serial/link/use_serial.h"
#include "serial/ports/network_port_name.h"

std::vector<std::string> com_ports_list;

void refreshPortList(useSerial& link, int32_t& selectedPort, bool& refreshPending) {
    com_ports_list.clear();
    const std::vector<std::string> ports = link.listPorts();
    com_ports_list.insert(com_ports_list.end(), ports.begin(), ports.end());
    selectedPort = -1;
    refreshPending = false;
}

namespace {

// Where the group that names the entry's port opens: the entry ends with ")" and its
// last "(" begins "COM". npos when it has none.
size_t namingGroupStart(const std::string& entry) {
    const size_t open = entry.rfind('(');
    if (entry.empty() || entry.back() != ')' || open == std::string::npos) return std::string::npos;
    return entry.compare(open + 1, 3, "COM") == 0 ? open : std::string::npos;
}

}  // namespace

std::string portNameFromEntry(int index, const std::vector<std::string>& list) {
    if (index < 0 || index >= static_cast<int64_t>(list.size())) return std::string();
    const std::string& entry = list[static_cast<size_t>(index)];
    // A network port's entry is its name.
    if (serial::parseNetworkPortName(entry)) return entry;

    // A name in a closing group, "... (COM7)", is the group's inside, so that
    // "COMBO adapter (COM7)" gives COM7 rather than text from the first "COM".
    const size_t open = namingGroupStart(entry);
    if (open != std::string::npos) return entry.substr(open + 1, entry.size() - open - 2);
    const size_t com = entry.rfind("COM");
    if (com == std::string::npos) return std::string();
    return entry.substr(com);
}

std::string portLabel(const std::string& entry) {
    const size_t open = namingGroupStart(entry);
    if (open == std::string::npos || entry[0] == '/') return entry;
    const std::string name = entry.substr(open + 1, entry.size() - open - 2);
    const size_t textEnd = entry.find_last_not_of(' ', open == 0 ? 0 : open - 1);
    if (open == 0 || textEnd == std::string::npos) return name;
    return name + " - " + entry.substr(0, textEnd + 1);
}
