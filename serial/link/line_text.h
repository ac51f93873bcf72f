// Line settings as the console lines and the menu tell them: "115200 baud 8N1, no flow
// control", "7E2, RTS/CTS flow control".
#pragma once

#include <string>

#include "serial/transports/serial_platform.h"

namespace serial {

// "8N1": data bits, the parity's letter (N, O, E, M, S) and the stop bits (1, 1.5, 2).
std::string framingText(const LineSettings& line);
// "no flow control", "RTS/CTS flow control" or "XON/XOFF flow control".
std::string flowControlText(uint8_t flowControl);
// "115200 baud 8N1, no flow control"; without the rate when it is 0.
std::string lineText(const LineSettings& line);

}  // namespace serial
