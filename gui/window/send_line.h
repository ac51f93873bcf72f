// The send line: committing the typed text, by Enter with the chosen end-of-line
// sequence or by "Send" without it, and writing the committed line to the port.
#pragma once

#include <cstdint>
#include <string>

#include "gui/window/monitor_state.h"
#include "gui/window/pasted_lines.h"

constexpr int kEolCount = 4;
constexpr const char* kEolNames[kEolCount] = {"No Line Ending", "New Line", "Carriage Return", "Both NL & CR"};
constexpr const char* kEolSuffixes[kEolCount] = {"", "\n", "\r", "\r\n"};

// The input field takes 1021 bytes, so that the text and the longest suffix (two
// bytes) always fit into sendText and a line is sent whole. Terminator included.
constexpr uint32_t kInputFieldCapacity = kTextCapacity - 2;

// Copies the input and the chosen suffix to sendText, empties the input, and marks
// the line for writing; logs sendText before and after. Each commit, here and below,
// makes the text committed (without its end of line) the newest recalled line.
// With "Send as hex" on, both commits read the input as hex bytes (hex_send.h) into
// sendBytes instead, with the suffix after them for Enter, and log them as
// "Send as hex: 48 69 0d 0a"; input that is not hex pairs commits nothing, writes
// the parser's line and stays in the field. sendText is left as it was.
void commitByEnter(MonitorState& state);
// Copies the input alone to sendText, empties the input, and marks it for writing.
void commitBySend(MonitorState& state);
// Sends a pending line (or hex bytes, their length given) on monitorSerial, whose
// writer writes it after what was sent before; the line is not pending afterwards.
void writePendingLine(MonitorState& state);

// What a pasted line is sent with: the chosen end-of-line sequence, or for "No Line
// Ending" nothing, so that the line keeps its own break.
std::string pastedLineEnd(const MonitorState& state);
// Commits and writes each line as Enter does, its suffix already on it, then puts the
// rest into the input. Only an armed field takes a paste as lines, as only there would
// Enter commit them; elsewhere the lines run together as typed ones do. Lines longer
// than the field are sent whole, with one line that says so; a paste whose rest does
// not fit the field is refused whole, with one line. With "Send as hex" each line is
// read as hex and sent with the chosen end of line, and a line that is not hex refuses
// the whole paste, with one line naming it.
void sendPastedLines(MonitorState& state, const PastedLines& lines);

// A press on the field arms Enter; a press anywhere else disarms it.
void noteInputPress(MonitorState& state, bool pressedOnField, bool pressedAnywhere);

void chooseEol(MonitorState& state, int32_t index);
// Logs the chosen entry once the end-of-line popup is found closed after being open.
void noteEolPopup(MonitorState& state, bool open);
