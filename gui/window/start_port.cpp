#include "gui/window/start_port.h"

#include <iostream>

#include "gui/window/connection_controls.h"
#include "gui/window/network_ports.h"
#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/ports/port_list.h"

namespace {

constexpr const char* kNodeEnd = " - ";

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string entryNode(const std::string& entry) {
    if (entry.empty() || entry.front() != '/') return std::string();
    return entry.substr(0, entry.find(kNodeEnd));
}

int32_t findPortEntry(const std::string& port, const std::vector<std::string>& list) {
    if (port.empty()) return -1;
    for (size_t index = 0; index < list.size(); ++index) {
        const int32_t at = static_cast<int32_t>(index);
        if (entryNode(list[index]) == port || sameIgnoringCase(portNameFromEntry(at, list), port)) return at;
    }
    return -1;
}

void connectStartPort(MonitorState& state) {
    if (state.startPort.empty()) return;
    const std::string port = state.startPort;
    state.startPort.clear();
    rememberNetworkPort(state, port);
    const int32_t entry = findPortEntry(port, com_ports_list);
    if (entry < 0) {
        // A port the list does not hold: nothing is chosen in the window, and only
        // one that is not there is waited for.
        state.baudRate = state.startBaud;
        state.monitorSerial.connectWhenPresent(port, state.baudRate);
        return;
    }
    state.selectedPort = entry;
    consoleLine(std::cout, "COM Port", state.selectedPort);
    // A user leaves the rate alone when the box shows it already.
    if (state.startBaud != state.baudRate) {
        state.baudRate = state.startBaud;
        consoleLine(std::cout, "Baud: ", state.baudRate);
    }
    // As the press on "Connect", except that a listed port whose node udev has
    // not made yet is waited for.
    state.monitorSerial.connectWhenPresent(portNameFromEntry(state.selectedPort, com_ports_list), state.baudRate);
}

std::string portBoxFallback(const MonitorState& state) {
    if (state.selectedPort >= 0) return std::string();
    const LinkSnapshot link = state.monitorSerial.snapshot();
    if (!link.connected) return std::string();
    const int32_t entry = findPortEntry(link.portName, com_ports_list);
    if (entry >= 0) return portLabel(com_ports_list[static_cast<size_t>(entry)]);
    return serial::safeName(link.portName);
}
