/*
 * Carries the parsed options to where they take effect: console output for runs without a window,
 * the link's settings and log, and the window's starting state. What prepareLink refuses is told
 * on standard error, and its false lets the caller stop.
 */
#include "app/start_up.h"

#include <iostream>
#include <streambuf>

#include "gui/views/full_history.h"
#include "serial/link/console_line.h"
#include "serial/link/device_text.h"
#include "serial/ports/port_kind.h"

namespace {

// Takes every line and keeps none.
class DiscardingBuffer : public std::streambuf {
protected:
    // Returning eof would set the stream's badbit; not_eof keeps std::cout usable once its own
    // buffer is back.
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

int exitWithoutWindow(const CommandLineOutcome& outcome) {
    if (!outcome.out.empty()) writeConsoleLine(std::cout, outcome.out);
    if (!outcome.err.empty()) writeConsoleLine(std::cerr, outcome.err);
    return outcome.exitStatus;
}

int printPresentPorts(useSerial& link) {
    DiscardingBuffer discard;
    // The old buffer goes back before the ports are printed, and before discard, which std::cout
    // would otherwise still point to, is destroyed.
    std::streambuf* const out = std::cout.rdbuf(&discard);
    const std::vector<std::string> ports = link.listPorts();
    std::cout.rdbuf(out);
    for (const std::string& port : ports) consoleLine(std::cout, port);
    return 0;
}

bool prepareLink(useSerial& link, const CommandLine& options) {
    // An empty reason means that the port is accepted.
    const std::string noPort = serial::whyNoSerialPort(options.port);
    if (!noPort.empty()) {
        writeConsoleLine(std::cerr, usageError(serial::safeName(options.port) + " is not a serial port: " + noPort));
        return false;
    }
    link.setModemLines(options.dtr, options.rts);
    link.setFraming(options.framing);
    // The log comes last, so that a refused PORT leaves no log file behind.
    if (options.logPath.empty()) return true;
    std::string reason;
    if (link.startLog(options.logPath, options.timestamps, reason)) return true;
    writeConsoleLine(std::cerr, logFileUsageError(options.logPath, reason));
    return false;
}

void applyStartOptions(MonitorState& state, const CommandLine& options) {
    state.eolIndex = options.eolIndex;
    state.showTimestamps = options.timestamps;
    state.monitorSerial.setLogTimestamps(options.timestamps);
    // Like plot and noColour below, this only acts when asked for: a false option leaves the state
    // as it was, while the plain assignments overwrite it.
    if (options.fullHistory) setFullHistory(state.fullHistory, true);
    if (options.plot) setPlot(state.plot, state.historyStore, true);
    state.chosenDtr = options.dtr;
    state.chosenRts = options.rts;
    if (options.noColour) state.fullHistory.text.colours = false;
    state.startPort = options.port;
    state.startBaud = options.baud;
}
