// The marker lines the store keeps about the link, in the program's own words, for
// example "── connected to /dev/ttyUSB0 at 115200 ──". They are not device bytes: the log
// never holds them and the views show them as the program's.
#pragma once

#include <string>

namespace history {

enum class MarkerKind {
    Connected,     // the user connected (or the port named at start opened)
    Disconnected,  // the user disconnected
    Unplugged,     // the device went away while connected
    Reconnected,   // it came back and the link opened it again
};

// "── connected to /dev/ttyUSB0 at 115200 ──", "── disconnected from /dev/ttyUSB0 ──",
// "── /dev/ttyUSB0 unplugged ──", "── reconnected to /dev/ttyUSB0 at 115200 ──".
std::string markerText(MarkerKind kind, const std::string& portName, int baudRate);

}  // namespace history
