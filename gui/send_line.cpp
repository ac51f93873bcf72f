#include "gui/send_line.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

void copyBounded(char (&target)[kTextCapacity], const char* text) {
    std::snprintf(target, sizeof target, "%s", text);
}

void appendBounded(char (&target)[kTextCapacity], const char* text) {
    const size_t length = std::strlen(target);
    std::snprintf(target + length, sizeof target - length, "%s", text);
}

void commitLine(MonitorState& state, const char* text, const char* suffix) {
    std::cout << "Before concatenation: " << state.sendText << std::endl;
    copyBounded(state.sendText, text);
    appendBounded(state.sendText, suffix);
    std::cout << "After concatenation: " << state.sendText << std::endl;
    state.sendPending = true;
}

}  // namespace

void commitByEnter(MonitorState& state) {
    commitLine(state, state.inputText, kEolSuffixes[state.eolIndex]);
    state.inputText[0] = '\0';
}

void commitBySend(MonitorState& state) {
    std::cout << "Send button pressed" << std::endl;
    copyBounded(state.sendText, state.inputText);
    state.inputText[0] = '\0';
    state.sendPending = true;
}

void writePendingLine(MonitorState& state) {
    if (!state.sendPending) return;
    std::cout << "Sending input over serial" << std::endl;
    state.monitorSerial.writeData(state.sendText, static_cast<uint32_t>(std::strlen(state.sendText)));
    state.sendPending = false;
}

std::string pastedLineEnd(const MonitorState& state) { return kEolSuffixes[state.eolIndex]; }

void sendPastedLines(MonitorState& state, const PastedLines& lines) {
    writePendingLine(state);
    for (const std::string& line : lines.sends) {
        commitLine(state, line.c_str(), "");
        writePendingLine(state);
    }
    copyBounded(state.inputText, lines.field.c_str());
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
    std::cout << "Selected end of line: " << kEolNames[index] << std::endl;
}

void noteEolPopup(MonitorState& state, bool open) {
    if (!open && state.eolComboWasOpen) std::cout << "End Of Line" << state.eolIndex << std::endl;
    state.eolComboWasOpen = open;
}
