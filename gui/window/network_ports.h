// Ports on other machines in the window: the port list ends with the network ports used
// before (newest first, remembered with the settings) and an entry that opens a field
// for a URL. Plain functions on the window's state; the window only calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/window/monitor_state.h"

// The entry that opens the URL field. Three dots: the built-in font has no ellipsis.
extern const char* const kNetworkPortEntry;
constexpr size_t kRememberedNetworkPorts = 8;

// After the listing: the network ports used before, then the entry for a new one.
void appendNetworkEntries(const MonitorState& state, std::vector<std::string>& list);
// Whether entry index of list is the one that opens the URL field.
bool isNetworkPortEntry(int32_t index, const std::vector<std::string>& list);
// The entry just chosen in the box: the URL field's entry opens the field and leaves
// the choice as it was (previous); true when it did.
bool openNetworkFieldIfChosen(MonitorState& state, int32_t previous);
// The URL typed in the field: a malformed one refused with its line (the field stays
// open); a good one remembered first and chosen in the list, the field closed.
void enterNetworkPort(MonitorState& state);
// A network port named at start or connected: remembered first, at most
// kRememberedNetworkPorts kept; nothing for a local port.
void rememberNetworkPort(MonitorState& state, const std::string& name);
// DTR, RTS and the reset pulse have something to act on: not on a raw TCP port.
bool offersModemLines(const MonitorState& state);
