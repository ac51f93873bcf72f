// "Line settings" in the history's menu: data bits, parity, stop bits and flow control,
// each a list of choices over the link's line settings, which the link applies to the
// open port at once (or at the next connect). The menu itself is drawn in
// context_menus.cpp; these are its labels and what a choice does.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/window/monitor_state.h"

enum class LineSetting { DataBits, Parity, StopBits, FlowControl };

struct LineChoice {
    const char* label;
    uint8_t value;  // the code of serial::LineSettings
};

// The submenus in their order, each with its label.
constexpr LineSetting kLineSettings[] = {LineSetting::DataBits, LineSetting::Parity, LineSetting::StopBits,
                                         LineSetting::FlowControl};
const char* lineSettingLabel(LineSetting setting);
// The choices of a setting; one and a half stop bits only where the link offers them.
std::vector<LineChoice> lineChoices(LineSetting setting, bool oneAndHalfStopBits);
// The setting's value as the link has it.
uint8_t lineSettingValue(const serial::LineSettings& line, LineSetting setting);
// The link's framing with one setting changed.
void chooseLineSetting(MonitorState& state, LineSetting setting, uint8_t value);
