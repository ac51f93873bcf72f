/*
 * Carries out menu and button presses on the window's MonitorState and builds the texts to show or
 * copy. The view toggles change flags and spans in that state, while log, modem line and reset
 * actions go to the serial link it holds. logPortName supplies the port name for saved histories
 * and logs alike.
 */
#include "gui/window/capture_controls.h"

#include <iostream>
#include <utility>

#include "gui/views/hex_dump.h"
#include "gui/views/history_copy.h"
#include "gui/window/history_save.h"
#include "gui/window/receive_history.h"
#include "gui/window/start_port.h"
#include "serial/link/console_line.h"
#include "serial/capture/documents_folder.h"
#include "serial/capture/log_location.h"
#include "serial/ports/port_list.h"
#include "serial/capture/receive_log.h"

std::string historyShownText(const MonitorState& state) {
    // The explicit length keeps any zero bytes in the text.
    if (!state.showTimestamps) return std::string(state.historyText, state.historyLength);
    return state.historyTimes.stamped(state.historyText, state.historyLength, state.historyStore);
}

std::string historyCopyText(const MonitorState& state) {
    if (state.fullHistory.on) {
        return fullHistoryCopyText(state.fullHistory, state.historyStore, state.showTimestamps, state.hexView);
    }
    if (state.hexView) return hexViewText(state.historyStore, state.hexSpan, state.showTimestamps);
    return historyShownText(state);
}

void takeHexSpan(MonitorState& state, bool scrolledUp) {
    const history::HistoryStore& store = state.historyStore;
    const HexSpan fresh = newestHexSpan(store, kHexViewBytes);
    // A span from another connect or clear is a view started again; one whose bytes the
    // store has dropped cannot be held.
    const HexSpan& held = state.hexSpan;
    // The old span is held only when the newest one begins later, say at 4096 against 0, and the
    // store still has the old start. With equal starts the fresh span is taken, which leaves the
    // first row where it was.
    const bool holding = !held.empty() && held.clears == fresh.clears && held.base == fresh.base &&
                         fresh.first > held.first && held.first >= store.firstOffset();
    if (scrolledUp && holding) return;
    state.hexSpan = fresh;
}

void toggleTimestamps(MonitorState& state) {
    state.showTimestamps = !state.showTimestamps;
    state.monitorSerial.setLogTimestamps(state.showTimestamps);
}

void toggleHexView(MonitorState& state) {
    state.hexView = !state.hexView;
    // Drops the held span, so that takeHexSpan does not hold on to rows from an earlier showing.
    state.hexSpan = HexSpan();
    state.viewSwitched = true;
}

void toggleFullHistory(MonitorState& state) {
    setFullHistory(state.fullHistory, !state.fullHistory.on);
    state.viewSwitched = true;
}

void openFindBar(MonitorState& state) {
    // Going through the toggle also drops the hex span and marks the view as switched.
    if (state.hexView) toggleHexView(state);
    openFind(state.fullHistory);
}

void pressSaveHistory(MonitorState& state, serial::ArrivalTime now) {
    saveHistory(state.historyStore, logPortName(state), now, std::cout, std::cerr);
}

std::string loggingItemLabel(const useSerial& link) {
    if (!link.logging()) return std::string("Start logging") + kLoggingItemId;
    return "Stop logging (" + link.logPath().filename().u8string() + ")" + kLoggingItemId;
}

std::string logPortName(const MonitorState& state) {
    const std::string connected = state.monitorSerial.snapshot().portName;
    const int32_t entry = connected.empty() ? state.selectedPort : findPortEntry(connected, com_ports_list);
    if (entry >= 0 && static_cast<size_t>(entry) < com_ports_list.size()) {
        const std::string node = entryNode(com_ports_list[static_cast<size_t>(entry)]);
        if (!node.empty()) return node;
    }
    // Reached when the index is outside the list or its entry has no node; a connected port then
    // goes by its own name.
    return connected.empty() ? portNameFromEntry(entry, com_ports_list) : connected;
}

void toggleLogging(MonitorState& state, serial::ArrivalTime now) {
    useSerial& link = state.monitorSerial;
    if (link.logging()) {
        link.stopLog();
        return;
    }
    const std::string port = logPortName(state);
    // Filled in before newLogPath is asked, so the failure line has a path to name; startLog runs
    // only once newLogPath has succeeded.
    std::filesystem::path path = serial::documentsFolder() / serial::kLogFolderName / serial::logFileName(now, port);
    std::string reason;
    if (!serial::newLogPath(port, now, path, reason) || !link.startLog(path, state.showTimestamps, reason)) {
        consoleLine(std::cerr, serial::logStartFailureLine(path, reason));
    }
}

void toggleDtr(MonitorState& state) {
    // Flipped from the link's reading, not from chosenDtr: if on was refused and the line still
    // reads off, the next press asks for on again.
    state.chosenDtr = !state.monitorSerial.dtr();
    state.monitorSerial.setModemLines(state.chosenDtr, state.monitorSerial.rts());
}

void toggleRts(MonitorState& state) {
    state.chosenRts = !state.monitorSerial.rts();
    state.monitorSerial.setModemLines(state.monitorSerial.dtr(), state.chosenRts);
}

void pressResetDevice(MonitorState& state) { state.monitorSerial.resetDevice(); }

void pressClear(MonitorState& state) {
    clearHistory(state);
    // Offsets restart with the clear, so a span from before it would no longer match the store's
    // bytes.
    state.hexSpan = HexSpan();
}
