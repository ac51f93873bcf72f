#include "serial/ports/port_kind.h"

namespace serial {

// Windows names its ports (COM3); whether one is a serial port, the open tells.
std::string whyNoSerialPort(const std::string&, const std::string&) { return std::string(); }

}  // namespace serial
