// The window's choices that the settings file remembers (settings/settings.h): set from
// it at start, read back into it after each frame; and the two that follow the port
// chosen: the port chosen last, chosen again at start, and each port's rate.
#pragma once

#include <string>

#include "gui/window/monitor_state.h"
#include "settings/settings.h"

// The box's rate, "View as hex", the recalled lines, the last port, each port's rate and
// the network ports used before.
// The end of line, timestamps, DTR and RTS come with the command line's (start_up.h).
void applyRemembered(MonitorState& state, const settings::Settings& remembered);
// What the window and the link hold now (the line settings as the link has them, DTR
// and RTS as asked for), over the values only the file has so far (full history,
// colours), which are left as they are.
void takeRemembered(const MonitorState& state, settings::Settings& into);

// What a port is remembered by: its device node where the entry names one (a COM alias
// is the run's own on Linux), else its COM name.
std::string portKey(int32_t entry);

// In the first frame, once the list is filled, unless the command line names a port:
// the port chosen last is chosen again when listed, at its rate, with the lines a user's
// choices write. Connect is still the user's.
void chooseRememberedPort(MonitorState& state);
// A port chosen in the box: it is the last port, and the box shows the rate it was
// used at, with the "Baud: " line, when one is remembered.
void notePortChosen(MonitorState& state);
// Connect pressed, or a rate chosen: the chosen port's rate is the box's.
void notePortRate(MonitorState& state);
