#include "gui/send_line.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "serial/console_line.h"

namespace {

void copyBounded(char (&target)[kTextCapacity], const char* text) {
    std::snprintf(target, sizeof target, "%s", text);
}

void appendBounded(char (&target)[kTextCapacity], const char* text) {
    const size_t length = std::strlen(target);
    std::snprintf(target + length, sizeof target - length, "%s", text);
}

}  // namespace

void commitByEnter(MonitorState& state) {
    consoleLine(std::cout, "Before concatenation: ", state.sendText);
    copyBounded(state.sendText, state.inputText);
    appendBounded(state.sendText, kEolSuffixes[state.eolIndex]);
    consoleLine(std::cout, "After concatenation: ", state.sendText);
    state.inputText[0] = '\0';
    state.sendPending = true;
}

void commitBySend(MonitorState& state) {
    consoleLine(std::cout, "Send button pressed");
    copyBounded(state.sendText, state.inputText);
    state.inputText[0] = '\0';
    state.sendPending = true;
}

void writePendingLine(MonitorState& state) {
    if (!state.sendPending) return;
    consoleLine(std::cout, "Sending input over serial");
    state.monitorSerial.writeData(state.sendText, static_cast<uint32_t>(std::strlen(state.sendText)));
    state.sendPending = false;
}

void noteInputPress(MonitorState& state, bool pressedOnField, bool pressedAnywhere) {
    if (pressedOnField) {
        state.inputArmed = true;
    } else if (pressedAnywhere) {
        state.inputArmed = false;
    }
}

void chooseEol(MonitorState& state, int32_t index) {
    state.eolIndex = index;
    consoleLine(std::cout, "Selected end of line: ", kEolNames[index]);
}

void noteEolPopup(MonitorState& state, bool open) {
    if (!open && state.eolComboWasOpen) consoleLine(std::cout, "End Of Line", state.eolIndex);
    state.eolComboWasOpen = open;
}
