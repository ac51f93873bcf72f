// The command line: `serial-monitor [OPTIONS] [PORT [BAUD]]`. Parsing prints nothing;
// the outcome carries the texts for main to print and the status to exit with, so that
// --help, --version and usage errors need no display and open no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/transports/serial_platform.h"

// What the monitor starts with. Defaults are those of a start without arguments.
struct CommandLine {
    std::string port;        // a device node or a listed alias; empty: choose in the window
    int32_t baud = 9600;     // one of the listed rates
    int32_t eolIndex = 0;    // none, lf, cr, crlf as 0..3, the order of the end-of-line entries
    std::string logPath;     // empty: no log
    bool timestamps = false;
    bool fullHistory = false;  // the history panel starts as the view of the whole store
    bool plot = false;         // the history area starts split, the plot above the text
    bool noColour = false;     // the full-history view starts with "Colours" off
    bool list = false;       // print the present ports and exit 0
    bool dtr = true;         // the line states applied right after the open
    bool rts = true;
    bool noSettings = false; // the settings file neither read nor written
    // Which were given: the settings file fills in the others.
    bool baudGiven = false;
    bool eolGiven = false;
    bool dtrGiven = false;
    bool rtsGiven = false;
    bool dataBitsGiven = false;
    bool parityGiven = false;
    bool stopBitsGiven = false;
    bool flowGiven = false;
    uint64_t scrollbackBytes = 64ull << 20;  // what the history store keeps at most
    serial::LineSettings framing;  // data bits, parity, stop bits, flow control (8N1, none)
};

struct CommandLineOutcome {
    bool run = false;        // start (or list, with options.list) with options
    int exitStatus = 0;      // otherwise exit with this status
    std::string out;         // for standard output: the help or the version
    std::string err;         // for standard error: a usage error with its hint
    CommandLine options;
};

constexpr int kUsageErrorStatus = 2;

// rates: the listed baud rates, rateCount of them.
CommandLineOutcome parseCommandLine(int argc, const char* const* argv, const int32_t* rates, size_t rateCount);

// A size as --scrollback takes it: a number of bytes, or of K, M or G (1024, 1024², 1024³)
// with the suffix; false for anything else, 0 and sizes past 2^60 included.
bool parseByteSize(const std::string& text, uint64_t& bytes);

// "serial-monitor: <what>" and the hint to --help, both lines ended.
std::string usageError(const std::string& what);
// The usage error of a --log file that cannot be opened, with the system's reason.
std::string logFileUsageError(const std::string& path, const std::string& reason);
