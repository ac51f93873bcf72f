/*
 * Logs the port and baud choices and turns button presses into serial calls, with MonitorState
 * holding the selection and the log flags. The port is logged from the combo's item getter:
 * armPortLog stores the port selected at that moment, and a later unhovered entry that sees
 * another selection prints it once and disarms.
 */
#include "gui/connection_controls.h"

#include <imgui.h>

#include <iostream>

#include "serial/port_list.h"
#include "serial/serial_platform.h"

namespace {

constexpr int kPortPopupRowLimit = 10;

}  // namespace

void notePortEntry(MonitorState& state, bool lastItemHovered) {
    if (lastItemHovered || !state.portComboArmed || state.selectedPort == state.portAtOpen) return;
    std::cout << "COM Port" << state.selectedPort << std::endl;
    state.portComboArmed = false;
}

const char* portItemGetter(void* data, int index) {
    const PortGetterData& getter = *static_cast<const PortGetterData*>(data);
    if (index < 0 || static_cast<size_t>(index) >= getter.ports->size()) return "<Unknown>";
    notePortEntry(*getter.state, ImGui::IsItemHovered(0));
    return (*getter.ports)[static_cast<size_t>(index)].c_str();
}

void armPortLog(MonitorState& state) {
    state.portComboArmed = true;
    state.portAtOpen = state.selectedPort;
}

// Ten ports give 0, eleven give 10.
int portPopupRows(size_t portCount) {
    return portCount > static_cast<size_t>(kPortPopupRowLimit) ? kPortPopupRowLimit : 0;
}

void noteBaudPopup(MonitorState& state, bool open) {
    // Prints on the step from open to closed, even if the rate stayed the same, so the popup's
    // state must be reported while it is closed too.
    if (!open && state.baudComboWasOpen) std::cout << "Baud: " << state.baudRate << std::endl;
    state.baudComboWasOpen = open;
}

void firstFrameRefresh(MonitorState& state) {
    serial::activePlatform().sleepMs(kFirstRefreshPauseMs);
    refreshPortList(state.selectedPort, state.refreshPending);
}

void pressRefresh(MonitorState& state) {
    std::cout << "Refresh button was pressed once \n" << std::endl;
    refreshPortList(state.selectedPort, state.refreshPending);
}

void pressConnect(const MonitorState& state) {
    // -1 means no selection, and returning here keeps it out of the entry lookup.
    if (state.selectedPort == -1) {
        std::cout << "UseImGUI:: No COM port selected!" << std::endl;
        return;
    }
    useSerial link;
    link.connect(portNameFromEntry(state.selectedPort, com_ports_list), state.baudRate);
}

void pressDisconnect() {
    useSerial link;
    link.disconnect();
}
