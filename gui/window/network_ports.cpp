/*
 * Keeps the network ports as the tail of com_ports_list, behind the local ones, with the entry
 * that opens the URL field at the very end. The remembered names live in the state, and the tail
 * is made from them. selectedPort is an index into that list, so whoever rebuilds the tail has to
 * look the port up again.
 */
#include "gui/window/network_ports.h"

#include <algorithm>
#include <iostream>

#include "gui/window/start_port.h"
#include "serial/link/console_line.h"
#include "serial/ports/network_port_name.h"
#include "serial/ports/port_list.h"

const char* const kNetworkPortEntry = "Network port...";

void appendNetworkEntries(const MonitorState& state, std::vector<std::string>& list) {
    list.insert(list.end(), state.networkPorts.begin(), state.networkPorts.end());
    list.push_back(kNetworkPortEntry);
}

bool isNetworkPortEntry(int32_t index, const std::vector<std::string>& list) {
    // Adding 1 to the index, instead of taking 1 from the size, keeps an empty list from wrapping
    // round; no index matches it, so back() is not reached. In a list of 4 only index 3 can match.
    return index >= 0 && static_cast<size_t>(index) + 1 == list.size() && list.back() == kNetworkPortEntry;
}

bool openNetworkFieldIfChosen(MonitorState& state, int32_t previous) {
    if (!isNetworkPortEntry(state.selectedPort, com_ports_list)) return false;
    state.selectedPort = previous;
    state.networkFieldOpen = true;
    return true;
}

void rememberNetworkPort(MonitorState& state, const std::string& name) {
    if (!serial::parseNetworkPortName(name)) return;
    auto& ports = state.networkPorts;
    // Removing the name first makes a repeat move to the front: a, b, c with b used again becomes
    // b, a, c. A ninth name pushes out the oldest.
    ports.erase(std::remove(ports.begin(), ports.end(), name), ports.end());
    ports.insert(ports.begin(), name);
    if (ports.size() > kRememberedNetworkPorts) ports.resize(kRememberedNetworkPorts);
}

void enterNetworkPort(MonitorState& state) {
    const std::string url(state.networkUrl);
    if (url.empty()) return;
    if (!serial::parseNetworkPortName(url)) {
        consoleLine(std::cout, serial::networkPortRefusal(url));
        return;
    }
    rememberNetworkPort(state, url);
    // The list as a refresh would make it, the new port chosen in it.
    com_ports_list.erase(std::remove_if(com_ports_list.begin(), com_ports_list.end(),
                                        [](const std::string& entry) {
                                            return entry == kNetworkPortEntry || serial::parseNetworkPortName(entry);
                                        }),
                         com_ports_list.end());
    appendNetworkEntries(state, com_ports_list);
    // The new port has moved to the head of the tail, so older indexes may now mean other entries.
    state.selectedPort = findPortEntry(url, com_ports_list);
    state.lastPort = url;
    consoleLine(std::cout, "COM Port", state.selectedPort);
    state.networkFieldOpen = false;
}

bool offersModemLines(const MonitorState& state) {
    const LinkSnapshot link = state.monitorSerial.snapshot();
    // An open link counts by its own name, since the choice in the box may have changed after
    // connecting.
    std::string name = link.connected ? link.portName : portNameFromEntry(state.selectedPort, com_ports_list);
    const auto parsed = serial::parseNetworkPortName(name);
    return !parsed || parsed->scheme != serial::NetworkScheme::RawTcp;
}
