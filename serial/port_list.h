// The list of present ports that the window offers, and the rule that turns one of
// its entries back into the device name that connect opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class useSerial;

extern std::vector<std::string> com_ports_list;

// Rebuilds com_ports_list from the link's listing and clears the window's selection:
// selectedPort becomes -1 and refreshPending false, whatever the listing found.
void refreshPortList(useSerial& link, int32_t& selectedPort, bool& refreshPending);

// The device name inside entry index of list: the inside of a closing group that
// begins with "COM" ("COM7" for "COMBO adapter (COM7)"), else the text from the last
// "COM" to the end. Empty when the index is out of range or the entry holds no "COM".
std::string portNameFromEntry(int index, const std::vector<std::string>& list);
