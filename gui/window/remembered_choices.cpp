/*
 * Moves the remembered choices between the settings and the window state, and keeps a baud rate
 * per port under the text that portKey makes from com_ports_list. applyRemembered has to run
 * before chooseRememberedPort, which reads the lastPort and portRates it fills in. From then on
 * notePortRate stores a rate and notePortChosen looks one up, both through the same key.
 */
#include "gui/window/remembered_choices.h"

#include <iostream>

#include "gui/window/remembered_line.h"
#include "gui/window/start_port.h"
#include "serial/link/console_line.h"
#include "serial/ports/port_list.h"

namespace {

// The sign is tested first because a negative entry cast to size_t would become a huge index.
bool listed(int32_t entry) { return entry >= 0 && static_cast<size_t>(entry) < com_ports_list.size(); }

// The rate remembered for the chosen port, shown in the box as a user's choice is.
void showPortRate(MonitorState& state) {
    const auto remembered = state.portRates.find(portKey(state.selectedPort));
    // An equal rate returns too, so the "Baud: " line is written only when the box changes.
    if (remembered == state.portRates.end() || remembered->second == state.baudRate) return;
    state.baudRate = remembered->second;
    consoleLine(std::cout, "Baud: ", state.baudRate);
}

}  // namespace

void applyRemembered(MonitorState& state, const settings::Settings& remembered) {
    state.baudRate = remembered.baudRate;
    state.hexView = remembered.hexView;
    state.recall.restore(remembered.recalledLines);
    state.lastPort = remembered.port;
    state.portRates = remembered.portRates;
    state.networkPorts = remembered.networkPorts;
}

void takeRemembered(const MonitorState& state, settings::Settings& into) {
    into.port = state.lastPort;
    into.baudRate = state.baudRate;
    into.portRates = state.portRates;
    into.eolIndex = state.eolIndex;
    into.timestamps = state.showTimestamps;
    into.hexView = state.hexView;
    into.fullHistory = state.fullHistory.on;
    into.colours = state.fullHistory.text.colours;
    into.line = rememberedLine(state.monitorSerial.lineSettings());
    into.dtr = state.chosenDtr;
    into.rts = state.chosenRts;
    into.recalledLines = state.recall.lines();
    into.networkPorts = state.networkPorts;
}

std::string portKey(int32_t entry) {
    if (!listed(entry)) return std::string();
    const std::string node = entryNode(com_ports_list[static_cast<size_t>(entry)]);
    return node.empty() ? portNameFromEntry(entry, com_ports_list) : node;
}

void chooseRememberedPort(MonitorState& state) {
    // A port given at start wins over the remembered one.
    if (!state.startPort.empty() || state.lastPort.empty()) return;
    const int32_t entry = findPortEntry(state.lastPort, com_ports_list);
    if (entry < 0) return;
    state.selectedPort = entry;
    consoleLine(std::cout, "COM Port", state.selectedPort);
    showPortRate(state);
}

void notePortChosen(MonitorState& state) {
    if (!listed(state.selectedPort)) return;
    state.lastPort = portKey(state.selectedPort);
    showPortRate(state);
}

void notePortRate(MonitorState& state) {
    // Without the check, an unlisted entry would store its rate under the empty key that portKey
    // returns for it.
    if (listed(state.selectedPort)) state.portRates[portKey(state.selectedPort)] = state.baudRate;
}
