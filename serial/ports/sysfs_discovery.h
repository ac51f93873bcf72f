// Finds the present serial devices in sysfs and describes them, without opening any.
// Present devices are the entries of <sys>/class/tty with a device link, less UART
// slots whose type reads 0, in natural name order. Roots are parameters so that a
// small tree built by a test can stand in for the system's.
#pragma once

#include <string>
#include <vector>

#include "serial/link/device_text.h"

namespace serial {

struct DiscoveredPort {
    std::string name;        // "ttyUSB0"
    std::string devicePath;  // "<dev>/ttyUSB0"
    bool described = false;
    std::string description;  // "FT232R USB UART", "Communications Port", ...; safe to log
    int errorCode = 0;        // errno when the description could not be built
};

// False, with errno in errorCode, when <sysRoot>/class/tty cannot be read.
bool discoverSerialPorts(const std::string& sysRoot, const std::string& devRoot,
                         std::vector<DiscoveredPort>& ports, int& errorCode);

// "ttyS2" before "ttyS10": runs of digits compare by value.
bool naturalLess(const std::string& a, const std::string& b);

// "<device path> - <description> (<alias>)", at most 259 bytes: a long description is
// cut so that the alias is always kept.
std::string friendlyPortName(const std::string& description, const std::string& devicePath,
                             const std::string& alias);

}  // namespace serial
