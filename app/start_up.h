// What the command line asks of start-up, in main's order: the outcomes that need no
// window (help, version, usage errors, the port list), the link's start state before
// the window opens (the log file, DTR and RTS), and the window's (the end of line,
// timestamps, the port to connect).
#pragma once

#include "app/command_line.h"
#include "gui/window/monitor_state.h"
#include "serial/link/use_serial.h"

// Prints the help or version on standard output, or the usage error on standard
// error; the status to exit with.
int exitWithoutWindow(const CommandLineOutcome& outcome);

// --list: the friendly name of each present port, one a line, as the list shows
// them; the listing's own lines on standard output are left out. Exit status 0.
int printPresentPorts(useSerial& link);

// The PORT looked at (one that is there but is no serial port is refused), DTR, RTS and
// the line's framing as chosen, then the --log file opened. false after the usage error
// of a refused PORT or of a log file that cannot be opened: the program then exits with
// kUsageErrorStatus.
bool prepareLink(useSerial& link, const CommandLine& options);

// The end of line, timestamps (for the log too), DTR and RTS as asked for, and the
// port to connect after the first frame's listing.
void applyStartOptions(MonitorState& state, const CommandLine& options);
