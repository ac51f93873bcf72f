/*
 * Supplies the labels, choices and current values for the line settings menu and applies a choice
 * to the link. The same codes run through all of it: lineChoices pairs a label with a code,
 * lineSettingValue reads the code in force so that the menu can tick the match, and
 * chooseLineSetting writes the chosen code back.
 */
#include "gui/window/line_controls.h"

const char* lineSettingLabel(LineSetting setting) {
    switch (setting) {
        case LineSetting::DataBits: return "Data bits";
        case LineSetting::Parity: return "Parity";
        case LineSetting::StopBits: return "Stop bits";
        // FlowControl is the case left for default, here and in the two functions below, which
        // gives every path a return value.
        default: return "Flow control";
    }
}

std::vector<LineChoice> lineChoices(LineSetting setting, bool oneAndHalfStopBits) {
    switch (setting) {
        // For data bits the code is the number of bits itself.
        case LineSetting::DataBits: return {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}};
        case LineSetting::Parity:
            return {{"None", serial::kParityNone},
                    {"Odd", serial::kParityOdd},
                    {"Even", serial::kParityEven},
                    {"Mark", serial::kParityMark},
                    {"Space", serial::kParitySpace}};
        case LineSetting::StopBits:
            if (oneAndHalfStopBits) {
                return {{"1", serial::kStopBitsOne}, {"1.5", serial::kStopBitsOneAndHalf}, {"2", serial::kStopBitsTwo}};
            }
            return {{"1", serial::kStopBitsOne}, {"2", serial::kStopBitsTwo}};
        default:
            return {{"None", serial::kFlowNone}, {"RTS/CTS", serial::kFlowHardware}, {"XON/XOFF", serial::kFlowSoftware}};
    }
}

uint8_t lineSettingValue(const serial::LineSettings& line, LineSetting setting) {
    switch (setting) {
        case LineSetting::DataBits: return line.byteSize;
        case LineSetting::Parity: return line.parity;
        case LineSetting::StopBits: return line.stopBits;
        default: return line.flowControl;
    }
}

void chooseLineSetting(MonitorState& state, LineSetting setting, uint8_t value) {
    // The link takes its framing as a whole, so the current settings are copied and one field is
    // changed; the other three go back as they were.
    serial::LineSettings line = state.monitorSerial.lineSettings();
    switch (setting) {
        case LineSetting::DataBits: line.byteSize = value; break;
        case LineSetting::Parity: line.parity = value; break;
        case LineSetting::StopBits: line.stopBits = value; break;
        case LineSetting::FlowControl: line.flowControl = value; break;
    }
    state.monitorSerial.setFraming(line);
}
