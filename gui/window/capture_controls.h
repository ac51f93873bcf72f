// What the history's menu and "Clear" do, on plain state: the views of what was
// received (timestamps, hex), the log started from the window, the modem lines, and
// the texts the menu shows and copies. The menu itself is drawn in context_menus.cpp.
#pragma once

#include <string>

#include "gui/window/monitor_state.h"
#include "serial/link/arrival_time.h"

// The history as the text view shows it, the bytes as held: with timestamps on, each
// received line after its arrival stamp.
std::string historyShownText(const MonitorState& state);
// What "Copy history" copies: what the panel shows (the text view's text, or the hex
// view's rows); in the full-history view its selection, or the whole store.
std::string historyCopyText(const MonitorState& state);
// The store's newest kHexViewBytes since the connect into state.hexSpan, for the hex view's frame.
// Scrolled up, the rows stay where they are: bytes are added below them, but while
// the newest 64 KiB would move on past the front of those shown, the view keeps what
// it shows until the user is back at the end.
void takeHexSpan(MonitorState& state, bool scrolledUp);

// For the history and the log alike.
void toggleTimestamps(MonitorState& state);
void toggleHexView(MonitorState& state);
void toggleFullHistory(MonitorState& state);
// Ctrl+F: the find bar opens over the full-history view, which shows the text.
void openFindBar(MonitorState& state);
// Writes the store's received bytes to a new file in the log folder, named after now
// and the port as a log is; one console line names it.
void pressSaveHistory(MonitorState& state, serial::ArrivalTime now);

// "Start logging", or "Stop logging (<file name>)" while a log is written, each with
// the one ID kLoggingItemId so that the item stays one widget.
constexpr const char* kLoggingItemId = "###Logging";
std::string loggingItemLabel(const useSerial& link);
// The port a log started now is named after: the connected one, as its node where the
// list has it; else the chosen entry's; empty when there is none.
std::string logPortName(const MonitorState& state);
// Stops the log, or starts one in the user's log folder named after now and the port,
// whose line names its path; one line when it cannot start.
void toggleLogging(MonitorState& state, serial::ArrivalTime now);

// One line flipped from what the port has, the other left as it is; the flipped
// line's new state is the user's choice, kept even where the port refuses it.
void toggleDtr(MonitorState& state);
void toggleRts(MonitorState& state);
void pressResetDevice(MonitorState& state);

// "Clear": the history becomes its notice and the store is emptied, its offsets from 0 again.
void pressClear(MonitorState& state);
