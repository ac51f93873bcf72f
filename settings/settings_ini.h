// The settings file's text: sections of `key = value` lines, in the order written here.
//
//   [connection]            port, baud, end_of_line (none|lf|cr|crlf), data_bits (5-8),
//                           parity (none|odd|even|mark|space), stop_bits (1|1.5|2),
//                           flow (none|hard|soft)
//   [port_rates]            "PORT" = BAUD, a line for each port
//   [menu]                  timestamps, hex_view, full_history, colours, dtr, rts: on|off
//   [recall]                line = "TEXT", oldest first
//   [network]               port = "socket://HOST:PORT", a line for each
//
// Texts are written in double quotes, with \\, \", and \xHH for control bytes, so that
// every byte comes back as it was; bare texts are read too. Blank lines and those
// starting with ; or # are comments. Sections and keys it does not know are skipped, so
// that a file of a newer version still reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace settings {

struct ParsedSettings {
    bool valid = false;
    Settings settings;    // when valid
    std::string problem;  // when not: "line 4: parity \"odd-ish\" is not none, odd, even, mark or space"
};

// rates: the listed baud rates, rateCount of them; a rate not listed is a problem.
ParsedSettings parseSettings(const std::string& text, const int32_t* rates, size_t rateCount);
std::string settingsText(const Settings& settings);

}  // namespace settings
