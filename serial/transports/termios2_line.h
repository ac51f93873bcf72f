// Line settings of a Linux terminal through termios2, which carries the exact rate
// (BOTHER) that the classic termios interface can only give as B constants. Kept
// apart because <asm/termbits.h> cannot share a translation unit with <termios.h>.
#pragma once

#include "serial/transports/serial_platform.h"

namespace serial {

// Each returns 0 on success, else the errno of the failure.
int readTermiosLine(int fd, LineSettings& settings);
// Sets the rate exactly, the data bits, parity, stop bits and flow control (RTS/CTS by
// CRTSCTS, XON/XOFF by IXON and IXOFF), and makes the line a raw byte stream otherwise;
// HUPCL stays as it was. Reads the settings back afterwards: a setting the driver did
// not take is refused with EINVAL, though the driver may keep what it took of them.
int applyTermiosLine(int fd, const LineSettings& settings);

}  // namespace serial
