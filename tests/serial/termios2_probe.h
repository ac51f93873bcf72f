// Reads a terminal's line settings the way the kernel holds them, independently of
// the code under test.
#pragma once

#include <cstdint>
#include <string>

namespace serial_test {

// The output rate, or 0 when the settings cannot be read.
uint32_t lineRate(int fd);
// What keeps the line from being a raw 8N1 byte stream, one word each ("IXON ..."); empty when raw.
std::string rawLineFaults(int fd);
// Whether RTS/CTS flow control is on.
bool hardwareFlowControl(int fd);
// The control and input flags as they are, or 0 when they cannot be read.
uint32_t controlFlags(int fd);
uint32_t inputFlags(int fd);

}  // namespace serial_test
