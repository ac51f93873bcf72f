// The top row's decisions: the port list refresh, the port and baud choices with
// their console lines, and the connect and disconnect presses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/window/monitor_state.h"

constexpr int kBaudRateCount = 20;
constexpr int32_t kBaudRates[kBaudRateCount] = {
    300,   600,   750,    1200,   2400,   4800,   9600,   19200,  31250,   38400,
    57600, 74880, 115200, 230400, 250000, 460800, 500000, 921600, 1000000, 2000000,
};

constexpr uint32_t kFirstRefreshPauseMs = 500;

// What the port combo's item getter works on.
struct PortGetterData {
    const std::vector<std::string>* ports;
    MonitorState* state;
    // The text last handed out: the combo draws it before it asks for the next.
    std::string label = std::string();
};

// Item text function of the port combo, as ImGui::Combo expects; data is a
// PortGetterData. The entry's portLabel, or "<Unknown>" for an index outside the list.
// Logs the choice when the combo was pressed and the choice changed since.
const char* portItemGetter(void* data, int index);

// The getter's log: called before each entry is drawn, with whether the item drawn
// last is hovered.
void notePortEntry(MonitorState& state, bool lastItemHovered);
// A press on the port combo arms the log with the selection of that moment.
void armPortLog(MonitorState& state);
// Longer lists scroll in a popup of 10 rows; 0 lets the popup fit every entry.
int portPopupRows(size_t portCount);

// The rate chosen in the list: the open port takes it at once (the link tells of it).
void chooseBaud(MonitorState& state, int32_t rate);
// Logs the rate once the baud popup is found closed after being open.
void noteBaudPopup(MonitorState& state, bool open);

// Pauses (first_pause.h), then fills the port list; only in the first frame.
void firstFrameRefresh(MonitorState& state);
void pressRefresh(MonitorState& state);
void pressConnect(MonitorState& state);
void pressDisconnect(MonitorState& state);
