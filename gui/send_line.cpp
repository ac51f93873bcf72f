#include "gui/send_line.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "gui/hex_send.h"
#include "serial/console_line.h"

namespace {

void copyBounded(char (&target)[kTextCapacity], const char* text) {
    std::snprintf(target, sizeof target, "%s", text);
}

void appendBounded(char (&target)[kTextCapacity], const char* text) {
    const size_t length = std::strlen(target);
    std::snprintf(target + length, sizeof target - length, "%s", text);
}

std::string hexBytes(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (!text.empty()) text += ' ';
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0f];
    }
    return text;
}

// The typed text read as hex, then suffix. Text that is not hex pairs commits
// nothing and stays in the field.
void commitHex(MonitorState& state, const char* suffix) {
    const HexText hex = parseHexText(state.inputText);
    if (!hex.valid) {
        consoleLine(std::cout, hex.problem);
        return;
    }
    state.sendBytes = hex.bytes + suffix;
    consoleLine(std::cout, "Send as hex: ", hexBytes(state.sendBytes));
    state.inputText[0] = '\0';
    state.sendPending = true;
    state.sendBytesPending = true;
}

}  // namespace

void commitByEnter(MonitorState& state) {
    if (state.sendAsHex) {
        commitHex(state, kEolSuffixes[state.eolIndex]);
        return;
    }
    consoleLine(std::cout, "Before concatenation: ", state.sendText);
    copyBounded(state.sendText, state.inputText);
    appendBounded(state.sendText, kEolSuffixes[state.eolIndex]);
    consoleLine(std::cout, "After concatenation: ", state.sendText);
    state.inputText[0] = '\0';
    state.sendPending = true;
}

void commitBySend(MonitorState& state) {
    consoleLine(std::cout, "Send button pressed");
    if (state.sendAsHex) {
        commitHex(state, "");
        return;
    }
    copyBounded(state.sendText, state.inputText);
    state.inputText[0] = '\0';
    state.sendPending = true;
}

void writePendingLine(MonitorState& state) {
    if (!state.sendPending) return;
    consoleLine(std::cout, "Sending input over serial");
    if (state.sendBytesPending) {
        state.monitorSerial.writeData(state.sendBytes.data(), static_cast<uint32_t>(state.sendBytes.size()));
    } else {
        state.monitorSerial.writeData(state.sendText, static_cast<uint32_t>(std::strlen(state.sendText)));
    }
    state.sendPending = false;
    state.sendBytesPending = false;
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
