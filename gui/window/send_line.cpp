#include "gui/window/send_line.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "gui/window/hex_send.h"
#include "gui/window/sent_echo.h"
#include "serial/link/console_line.h"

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

// text read as hex, then suffix; false, with its line, when text is not hex pairs.
bool commitHex(MonitorState& state, const char* text, const char* suffix) {
    const HexText hex = parseHexText(text);
    if (!hex.valid) {
        consoleLine(std::cout, hex.problem);
        return false;
    }
    state.sendBytes = hex.bytes + suffix;
    consoleLine(std::cout, "Send as hex: ", hexBytes(state.sendBytes));
    state.sendPending = true;
    state.sendBytesPending = true;
    return true;
}

// text, then suffix, as Enter commits it; in hex when "Send as hex" is on. False when
// nothing was committed.
bool commitLine(MonitorState& state, const char* text, const char* suffix) {
    if (state.sendAsHex) return commitHex(state, text, suffix);
    consoleLine(std::cout, "Before concatenation: ", state.sendText);
    if (std::strlen(text) + std::strlen(suffix) < kTextCapacity) {
        copyBounded(state.sendText, text);
        appendBounded(state.sendText, suffix);
        consoleLine(std::cout, "After concatenation: ", state.sendText);
    } else {
        // A pasted line longer than the field: sendText could hold only part of it.
        state.sendBytes = std::string(text) + suffix;
        state.sendBytesPending = true;
        consoleLine(std::cout, "After concatenation: ", state.sendBytes);
    }
    state.sendPending = true;
    return true;
}

// With "Send as hex" on, every line of a paste must be hex before any is sent.
bool pastedLinesAreHex(const PastedLines& lines) {
    for (size_t index = 0; index < lines.sends.size(); ++index) {
        const std::string& send = lines.sends[index];
        const HexText hex = parseHexText(send.substr(0, lineBreakStart(send)));
        if (hex.valid) continue;
        consoleLine(std::cout, "Send as hex: nothing of the paste sent, its line ", index + 1, ": ",
                    hex.problem.substr(std::strlen(kHexNothingSent)));
        return false;
    }
    return true;
}

}  // namespace

void commitByEnter(MonitorState& state) {
    // Text that is not hex pairs stays in the field, as typed.
    if (!commitLine(state, state.inputText, kEolSuffixes[state.eolIndex])) return;
    state.recall.remember(state.inputText);
    state.inputText[0] = '\0';
}

void commitBySend(MonitorState& state) {
    consoleLine(std::cout, "Send button pressed");
    if (state.sendAsHex) {
        if (!commitHex(state, state.inputText, "")) return;
    } else {
        copyBounded(state.sendText, state.inputText);
        state.sendPending = true;
    }
    state.recall.remember(state.inputText);
    state.inputText[0] = '\0';
}

void writePendingLine(MonitorState& state) {
    if (!state.sendPending) return;
    consoleLine(std::cout, "Sending input over serial");
    // Queued for the link's writer: the window never waits for the port.
    std::string bytes = state.sendBytesPending ? state.sendBytes : std::string(state.sendText);
    if (state.monitorSerial.send(bytes)) echoSent(state, bytes, std::chrono::system_clock::now());
    state.sendPending = false;
    state.sendBytesPending = false;
}

std::string pastedLineEnd(const MonitorState& state) { return kEolSuffixes[state.eolIndex]; }

void sendPastedLines(MonitorState& state, const PastedLines& lines) {
    if (lines.refused) {
        consoleLine(std::cout, pasteRefusedLine(lines.field.size(), kInputFieldCapacity - 1));
        return;
    }
    if (state.sendAsHex && !pastedLinesAreHex(lines)) return;
    writePendingLine(state);
    for (const std::string& line : lines.sends) {
        // The line as typed, without the break it came with.
        const std::string typed = line.substr(0, lineBreakStart(line));
        // The hex text's own line breaks are its layout; Enter's end of line follows each.
        const bool committed = state.sendAsHex ? commitHex(state, typed.c_str(), kEolSuffixes[state.eolIndex])
                                               : commitLine(state, line.c_str(), "");
        if (committed) state.recall.remember(typed);
        writePendingLine(state);
    }
    if (lines.longLines > 0) consoleLine(std::cout, pasteSentWholeLine(lines.longLines));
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
    consoleLine(std::cout, "Selected end of line: ", kEolNames[index]);
}

void noteEolPopup(MonitorState& state, bool open) {
    if (!open && state.eolComboWasOpen) consoleLine(std::cout, "End Of Line", state.eolIndex);
    state.eolComboWasOpen = open;
}
