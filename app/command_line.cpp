/*
 * Turns the program's arguments into one outcome: start with checked options, or exit with a text
 * and a status. CLI11 splits the arguments, and most values arrive as plain text that is checked
 * afterwards, so that a wrong value is reported in this program's own words. The first error ends
 * the work, and the outcome then carries the message and kUsageErrorStatus. The parse helpers
 * share one convention: on failure they return false and leave the target as it was, so a default
 * survives until a valid value replaces it.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

constexpr const char* kProgram = "serial-monitor";
// An entry's position here is the eolIndex that parseCommandLine stores, so crlf gives 3;
// reordering the entries changes what the number means.
constexpr std::array<std::string_view, 4> kEolChoices = {"none", "lf", "cr", "crlf"};

// A value's name on the command line and the code it stands for.
struct NamedCode {
    std::string_view name;
    uint8_t code;
};
// The row order of each table is also the order in which notOneOf lists the choices.
constexpr NamedCode kDataBits[] = {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}};
constexpr NamedCode kParities[] = {{"none", serial::kParityNone},
                                   {"odd", serial::kParityOdd},
                                   {"even", serial::kParityEven},
                                   {"mark", serial::kParityMark},
                                   {"space", serial::kParitySpace}};
constexpr NamedCode kStopBits[] = {{"1", serial::kStopBitsOne}, {"2", serial::kStopBitsTwo}};
constexpr NamedCode kFlows[] = {
    {"none", serial::kFlowNone}, {"hard", serial::kFlowHardware}, {"soft", serial::kFlowSoftware}};

template <size_t N>
bool parseNamed(const std::string& text, const NamedCode (&names)[N], uint8_t& code) {
    for (const NamedCode& named : names) {
        if (named.name == text) {
            code = named.code;
            return true;
        }
    }
    return false;
}

// "--parity sideways is not none, odd, even, mark or space"
template <size_t N>
std::string notOneOf(const std::string& option, const std::string& text, const NamedCode (&names)[N]) {
    std::string choices;
    for (size_t i = 0; i < N; ++i) {
        // No separator before the first name, " or " before the last, a comma before the others;
        // the two stop bits therefore read "1 or 2".
        choices += i == 0 ? "" : (i + 1 == N ? " or " : ", ");
        choices += names[i].name;
    }
    return option + " " + text + " is not " + choices;
}

// The rates as the help lists them, seven a line under the BAUD entry.
std::string rateLines(const int32_t* rates, size_t rateCount) {
    std::string text;
    for (size_t i = 0; i < rateCount; ++i) {
        // Index 0 also breaks the line, so the list starts below the BAUD entry, in the column of
        // the other descriptions. With 8 rates, the eighth (index 7) opens a second line.
        text += i % 7 == 0 ? "\n                          " : " ";
        text += std::to_string(rates[i]);
    }
    return text;
}

// Only the rates come from the caller; the other choices and the defaults are written out by hand.
// A row added to a table above, or a changed default in CommandLine, must be repeated here.
std::string helpText(const int32_t* rates, size_t rateCount) {
    return std::string("Usage: serial-monitor [OPTIONS] [PORT [BAUD]]\n"
                       "\n"
                       "A desktop monitor for serial ports. Without PORT the window opens and a port is\n"
                       "chosen in it. With PORT the monitor lists the ports, chooses PORT at BAUD and\n"
                       "connects, as a user would in the window.\n"
                       "\n"
                       "Arguments:\n"
                       "  PORT                    a device node (/dev/ttyUSB0) or a COM name as the list\n"
                       "                          shows it (COM3). A PORT that is not present is waited\n"
                       "                          for: the monitor connects as soon as it appears.\n"
                       "  BAUD                    the rate, default 9600; one of") +
           rateLines(rates, rateCount) +
           "\n"
           "\n"
           "Options:\n"
           "  --eol none|lf|cr|crlf   the end of line that Enter appends to a typed line:\n"
           "                          none, LF, CR, or CR LF (default none)\n"
           "  --log FILE              append every byte received to FILE, exactly as received;\n"
           "                          with --timestamps each line starts with its arrival time\n"
           "  --timestamps            start with \"Show timestamps\" on: each line of the history\n"
           "                          shows the local time its first byte arrived\n"
           "  --full-history          start with \"Full history\" on: the history panel shows\n"
           "                          everything received, with find (Ctrl+F) and filter\n"
           "  --plot                  start with \"Plot\" on: the numbers in the received lines\n"
           "                          plotted above the history\n"
           "  --list                  print the present ports, one a line, and exit\n"
           "  --dtr on|off            DTR after the port opens (default on)\n"
           "  --rts on|off            RTS after the port opens (default on)\n"
           "  --scrollback SIZE       keep at most SIZE bytes of what was received, the oldest\n"
           "                          whole lines going first: bytes, or KiB, MiB or GiB with\n"
           "                          K, M or G (default 64M)\n"
           "  --databits 5|6|7|8      data bits (default 8)\n"
           "  --parity none|odd|even|mark|space\n"
           "                          parity (default none)\n"
           "  --stopbits 1|2          stop bits (default 1)\n"
           "  --flow none|hard|soft   flow control: none, RTS/CTS or XON/XOFF (default none)\n"
           "  -h, --help              print this help and exit\n"
           "  -V, --version           print the version and exit\n"
           "\n"
           "Exit status: 0 when the window was closed, 1 when no window could be opened,\n"
           "2 for a usage error.\n";
}

bool parseRate(const std::string& text, const int32_t* rates, size_t rateCount, int32_t& rate) {
    // At most nine digits keeps the number at 999999999 or below, which fits an int32_t, so
    // std::stoi cannot throw. Signs, blanks and decimal points are refused, while leading zeros
    // pass: "009600" is 9600.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int32_t value = std::stoi(text);
    for (size_t i = 0; i < rateCount; ++i) {
        if (rates[i] == value) {
            rate = value;
            return true;
        }
    }
    return false;
}

std::string rateList(const int32_t* rates, size_t rateCount) {
    std::string text;
    for (size_t i = 0; i < rateCount; ++i) text += (i == 0 ? "" : ", ") + std::to_string(rates[i]);
    return text;
}

bool parseOnOff(const std::string& text, bool& state) {
    if (text != "on" && text != "off") return false;
    state = text == "on";
    return true;
}

}  // namespace

bool parseByteSize(const std::string& text, uint64_t& bytes) {
    constexpr uint64_t kLargest = uint64_t(1) << 60;
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    // There must be at least one digit and at most one character after the digits, so "64MB" is
    // refused. Nineteen digits always fit a uint64_t, so std::stoull below cannot overflow and
    // throw.
    if (digits == 0 || digits > 19 || text.size() > digits + 1) return false;
    uint64_t value = std::stoull(text.substr(0, digits));
    if (digits < text.size()) {
        // The position in "KMG" tells how often to multiply by 1024: K is 0 and multiplies once, G
        // is 2 and multiplies three times. The cast to unsigned char is needed because
        // std::toupper is undefined for most negative values.
        const size_t unit = std::string("KMG").find(static_cast<char>(std::toupper(static_cast<unsigned char>(text.back()))));
        if (unit == std::string::npos) return false;
        for (size_t i = 0; i <= unit; ++i) {
            // Checked before multiplying, so the product never exceeds 2^60 and cannot wrap. "64M"
            // goes 64, 65536, 67108864.
            if (value > kLargest / 1024) return false;
            value *= 1024;
        }
    }
    if (value == 0 || value > kLargest) return false;
    bytes = value;
    return true;
}

namespace {

CommandLineOutcome usageFailure(const std::string& what) {
    CommandLineOutcome outcome;
    outcome.exitStatus = kUsageErrorStatus;
    outcome.err = usageError(what);
    return outcome;
}

// CLI11 names the option before a colon: "--eol: 1 required TEXT missing".
std::string missingValueError(const CLI::ParseError& error) {
    const std::string text = error.what();
    const size_t colon = text.find(':');
    // Without a colon or a leading hyphen the message does not have that form and is passed on
    // whole. Otherwise the example above becomes "option --eol needs a value".
    if (colon == std::string::npos || text.compare(0, 1, "-") != 0) return text;
    return "option " + text.substr(0, colon) + " needs a value";
}

}  // namespace

std::string usageError(const std::string& what) {
    return std::string(kProgram) + ": " + what + "\nTry 'serial-monitor --help' for more information.\n";
}

std::string logFileUsageError(const std::string& path, const std::string& reason) {
    return usageError("cannot open the log file " + path + ": " + reason);
}

CommandLineOutcome parseCommandLine(int argc, const char* const* argv, const int32_t* rates, size_t rateCount) {
    CLI::App app("", kProgram);
    // Arguments that CLI11 cannot place are collected instead of raising an error; the loop over
    // app.remaining() reports them in this program's words.
    app.allow_extras();
    std::string port;
    std::string baud;
    std::string eol;
    std::string dtr;
    std::string rts;
    std::string scrollback;
    std::string dataBits;
    std::string parity;
    std::string stopBits;
    std::string flow;
    CommandLine options;
    app.add_option("PORT", port);
    app.add_option("BAUD", baud);
    // With take_last a repeated option is no error and the last one wins: "--eol lf --eol cr"
    // gives cr.
    app.add_option("--eol", eol)->take_last();
    app.add_option("--log", options.logPath)->take_last();
    app.add_option("--dtr", dtr)->take_last();
    app.add_option("--rts", rts)->take_last();
    app.add_option("--scrollback", scrollback)->take_last();
    app.add_option("--databits", dataBits)->take_last();
    app.add_option("--parity", parity)->take_last();
    app.add_option("--stopbits", stopBits)->take_last();
    app.add_option("--flow", flow)->take_last();
    app.add_flag("--timestamps", options.timestamps);
    app.add_flag("--full-history", options.fullHistory);
    app.add_flag("--plot", options.plot);
    app.add_flag("--list", options.list);
    app.set_version_flag("-V,--version", std::string(kProgram) + " " + SERIAL_MONITOR_VERSION);

    // CLI11 reports help and version requests as exceptions too. They and ArgumentMismatch derive
    // from ParseError, so the ParseError handler must come last or it would turn them into plain
    // usage errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        CommandLineOutcome outcome;
        outcome.out = helpText(rates, rateCount);
        return outcome;
    } catch (const CLI::CallForVersion& version) {
        CommandLineOutcome outcome;
        outcome.out = std::string(version.what()) + "\n";
        return outcome;
    } catch (const CLI::ArgumentMismatch& error) {
        return usageFailure(missingValueError(error));
    } catch (const CLI::ParseError& error) {
        return usageFailure(error.what());
    }

    for (const std::string& extra : app.remaining()) {
        // The "--" that ends the options can be left among the extras and is no error. The first
        // other extra ends parsing; a lone "-" counts as an argument because it has only one
        // character.
        if (extra == "--") continue;
        if (extra.size() > 1 && extra[0] == '-') return usageFailure("unknown option " + extra);
        return usageFailure("unexpected argument " + extra + " (at most PORT and BAUD)");
    }
    // count() tells a given but empty PORT from an absent one. An empty port in the options means
    // that the user chooses in the window, so an empty argument must not pass as a choice.
    if (app.count("PORT") > 0 && port.empty()) return usageFailure("PORT is empty");
    options.port = port;
    if (app.count("BAUD") > 0 && !parseRate(baud, rates, rateCount, options.baud)) {
        return usageFailure("BAUD " + baud + " is not a listed rate (" + rateList(rates, rateCount) + ")");
    }
    if (app.count("--eol") > 0) {
        size_t index = 0;
        while (index < kEolChoices.size() && kEolChoices[index] != eol) ++index;
        if (index == kEolChoices.size()) return usageFailure("--eol " + eol + " is not none, lf, cr or crlf");
        options.eolIndex = static_cast<int32_t>(index);
    }
    // An empty path stands for no log, so without this check an explicit empty value would be
    // silently ignored.
    if (app.count("--log") > 0 && options.logPath.empty()) return usageFailure("option --log needs a value");
    if (app.count("--dtr") > 0 && !parseOnOff(dtr, options.dtr)) return usageFailure("--dtr " + dtr + " is not on or off");
    if (app.count("--rts") > 0 && !parseOnOff(rts, options.rts)) return usageFailure("--rts " + rts + " is not on or off");
    if (app.count("--scrollback") > 0 && !parseByteSize(scrollback, options.scrollbackBytes)) {
        return usageFailure("--scrollback " + scrollback + " is not a size (bytes, or a number with K, M or G)");
    }
    // A reference into options, so each successful parseNamed below writes its code directly into
    // the settings that are returned.
    serial::LineSettings& framing = options.framing;
    if (app.count("--databits") > 0 && !parseNamed(dataBits, kDataBits, framing.byteSize)) {
        return usageFailure(notOneOf("--databits", dataBits, kDataBits));
    }
    if (app.count("--parity") > 0 && !parseNamed(parity, kParities, framing.parity)) {
        return usageFailure(notOneOf("--parity", parity, kParities));
    }
    if (app.count("--stopbits") > 0 && !parseNamed(stopBits, kStopBits, framing.stopBits)) {
        return usageFailure(notOneOf("--stopbits", stopBits, kStopBits));
    }
    if (app.count("--flow") > 0 && !parseNamed(flow, kFlows, framing.flowControl)) {
        return usageFailure(notOneOf("--flow", flow, kFlows));
    }

    CommandLineOutcome outcome;
    // Reached only when every given value has passed; --list also comes this way and is left to
    // the caller.
    outcome.run = true;
    outcome.options = options;
    return outcome;
}
