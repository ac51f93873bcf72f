// The port named on the command line: once the first frame has listed the ports, the
// entry it names is chosen at its rate and connected, with the console lines those
// choices and the press on "Connect" write in the window. A port that is not there
// (not listed, or listed before its node exists) is waited for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/window/monitor_state.h"

// The device node an entry leads with ("/dev/ttyUSB0" of "/dev/ttyUSB0 - FT232R USB
// UART (COM1)"); empty for an entry that names none, as Windows' entries.
std::string entryNode(const std::string& entry);

// The index of the first entry whose node is port, or whose COM name is port in any
// case ("com3" names "USB Serial Device (COM3)"); -1 when none is.
int32_t findPortEntry(const std::string& port, const std::vector<std::string>& list);

// Does nothing unless state.startPort names a port; then it is done once, in the
// frame after the one that listed the ports, so that the window shows before the
// connect's pause.
void connectStartPort(MonitorState& state);

// What the closed port box shows when no entry is chosen: the port the link is
// connected to or waits for (a PORT the list does not hold, or one chosen before a
// refresh); empty otherwise.
std::string portBoxFallback(const MonitorState& state);
