// What the console says of a port that would not open: the code with the system's
// text, and what the user can do about it.
#pragma once

#include <string>
#include <vector>

#include "serial/transports/transport.h"

namespace serial {

// The line for a port that another holder has.
constexpr const char* kPortHeldLine = "useSerial:: Selected COM port is already in use";

// The lines of a failed open, in order.
std::vector<std::string> openFailureLines(const OpenFailure& failure);

// What the user can do about it, as one line; empty when there is nothing to add to
// the system's text (a refusal for permission names the group to join).
std::string openFailureAdvice(const OpenFailure& failure);

}  // namespace serial
