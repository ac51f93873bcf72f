/*
 * Builds marker text without a line feed, framed by two U+2500 characters and a space on either
 * side; the baud rate appears only where a link was opened.
 */
#include "history/markers.h"

namespace history {

std::string markerText(MarkerKind kind, const std::string& portName, int baudRate) {
    const std::string rule = "\u2500\u2500 ";
    const std::string end = " \u2500\u2500";
    switch (kind) {
    case MarkerKind::Connected:
        return rule + "connected to " + portName + " at " + std::to_string(baudRate) + end;
    case MarkerKind::Disconnected:
        return rule + "disconnected from " + portName + end;
    case MarkerKind::Unplugged:
        return rule + portName + " unplugged" + end;
    case MarkerKind::Reconnected:
        return rule + "reconnected to " + portName + " at " + std::to_string(baudRate) + end;
    }
    // Reached only by a value outside the enumeration.
    return std::string();
}

}  // namespace history
