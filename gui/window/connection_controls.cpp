/*
 * Turns presses and choices in the top row into changes of MonitorState and calls on its serial
 * link. Both ways of filling the port list run refreshPortList and then appendNetworkEntries on
 * com_ports_list, and a connect later looks the port's name up in that same list. The console line
 * for a port choice needs two steps: a press arms it, and the item getter writes it once the
 * selection differs from the one at the press.
 */
#include "gui/window/connection_controls.h"

#include <imgui.h>

#include <iostream>

#include "gui/window/first_pause.h"
#include "gui/window/network_ports.h"
#include "serial/link/console_line.h"
#include "serial/ports/port_list.h"

namespace {

constexpr int kPortPopupRowLimit = 10;

}  // namespace

void notePortEntry(MonitorState& state, bool lastItemHovered) {
    // Picking the entry that was already selected logs nothing and leaves the log armed; a line
    // written disarms it, so one press gives at most one line.
    if (lastItemHovered || !state.portComboArmed || state.selectedPort == state.portAtOpen) return;
    consoleLine(std::cout, "COM Port", state.selectedPort);
    state.portComboArmed = false;
}

const char* portItemGetter(void* data, int index) {
    PortGetterData& getter = *static_cast<PortGetterData*>(data);
    if (index < 0 || static_cast<size_t>(index) >= getter.ports->size()) return "<Unknown>";
    // The label is kept in the getter's data because the caller gets a bare pointer into it, good
    // until the next call overwrites it.
    getter.label = portLabel((*getter.ports)[static_cast<size_t>(index)]);
    notePortEntry(*getter.state, ImGui::IsItemHovered(0));
    return getter.label.c_str();
}

void armPortLog(MonitorState& state) {
    state.portComboArmed = true;
    state.portAtOpen = state.selectedPort;
}

int portPopupRows(size_t portCount) {
    // 10 ports still give 0, while 11 give 10.
    return portCount > static_cast<size_t>(kPortPopupRowLimit) ? kPortPopupRowLimit : 0;
}

void chooseBaud(MonitorState& state, int32_t rate) {
    if (rate == state.baudRate) return;
    state.baudRate = rate;
    state.monitorSerial.setBaudRate(rate);
}

void noteBaudPopup(MonitorState& state, bool open) {
    // Only the change from open to closed logs, so the flag of the previous call must be read
    // before it is overwritten below.
    if (!open && state.baudComboWasOpen) consoleLine(std::cout, "Baud: ", state.baudRate);
    state.baudComboWasOpen = open;
}

void firstFrameRefresh(MonitorState& state) {
    const uint32_t left = pauseLeftMs(kFirstRefreshPauseMs, state.firstPauseFrom, PauseClock::now());
    if (left > 0) state.monitorSerial.sleepMs(left);
    refreshPortList(state.monitorSerial, state.selectedPort, state.refreshPending);
    appendNetworkEntries(state, com_ports_list);
}

void pressRefresh(MonitorState& state) {
    consoleLine(std::cout, "Refresh button was pressed once \n");
    refreshPortList(state.monitorSerial, state.selectedPort, state.refreshPending);
    appendNetworkEntries(state, com_ports_list);
}

void pressConnect(MonitorState& state) {
    // -1 stands for no selection and must not reach the lookup by index.
    if (state.selectedPort == -1) {
        consoleLine(std::cout, "UseImGUI:: No COM port selected!");
        return;
    }
    const std::string name = portNameFromEntry(state.selectedPort, com_ports_list);
    rememberNetworkPort(state, name);
    state.monitorSerial.connect(name, state.baudRate);
}

void pressDisconnect(MonitorState& state) { state.monitorSerial.disconnect(); }
