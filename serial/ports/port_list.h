// The list of present ports that the window offers, the rule that turns one of its
// entries back into the device name that connect opens, and how the port box shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class useSerial;

extern std::vector<std::string> com_ports_list;

// Rebuilds com_ports_list from the link's listing and clears the window's selection:
// selectedPort becomes -1 and refreshPending false, whatever the listing found.
void refreshPortList(useSerial& link, int32_t& selectedPort, bool& refreshPending);

// The device name inside entry index of list: a network port's name (network_port_name.h)
// as it is; else the inside of a closing group that
// begins with "COM" ("COM7" for "COMBO adapter (COM7)"), else the text from the last
// "COM" to the end. Empty when the index is out of range or the entry holds no "COM".
std::string portNameFromEntry(int index, const std::vector<std::string>& list);

// An entry as the port box shows it, the port's name first, since the closed box shows
// only the start: "USB Serial Device (COM3)" as "COM3 - USB Serial Device". An entry
// that starts with a device path ("/dev/ttyUSB0 - FT232R USB UART (COM3)") leads with
// its device already, and one without a closing "(COM...)" group has no name to move:
// both show as they are.
std::string portLabel(const std::string& entry);
