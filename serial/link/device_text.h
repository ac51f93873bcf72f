// Strings that a device or its driver chose for itself (USB strings on Linux, the
// friendly names of Windows) and names the user typed, made fit for the port box and
// for one console line.
#pragma once

#include <string>

namespace serial {

// Control characters become a blank, runs of blanks fold into one, blanks at either end
// go, and a byte that is not part of well-formed UTF-8 becomes '?'. Valid UTF-8 is kept.
std::string safeDescription(const std::string& text);

// A name the user gave (a PORT), for one console line: each control character becomes a
// blank and each byte that is not part of well-formed UTF-8 a '?'; nothing else changes.
std::string safeName(const std::string& text);

}  // namespace serial
