// Whether a port named by path can be a serial port at all: a PORT that is there but is
// no terminal (a regular file, a folder, /dev/null, a loop of links) is refused at start
// instead of being waited for. Looking never opens a device that sysfs shows as a tty,
// so a board is not reset by it. One file a system (port_kind_posix.cpp,
// port_kind_windows.cpp).
#pragma once

#include <string>

namespace serial {

// Why port is no serial port, as the end of a sentence ("it is a directory"); empty
// when it may be one: a terminal, a name that is not a path, a path that is not there
// (yet), or one that cannot be looked at (the open tells why then).
std::string whyNoSerialPort(const std::string& port, const std::string& sysRoot = "/sys");

}  // namespace serial
