/*
 * Turns one line into display text, with markers framed and other lines cleaned.
 */
#include "gui/views/history_lines.h"

#include "gui/widgets/display_text.h"

std::string shownLineText(const HistoryLines& lines, uint64_t line) {
    std::string bytes = lines.bytes(line);
    if (lines.kind(line) == LineKind::Marker) return "\xe2\x94\x80\xe2\x94\x80 " + bytes + " \xe2\x94\x80\xe2\x94\x80";
    std::string kept;
    kept.reserve(bytes.size());
    // NULs go first, as displayText gets a C string, which would end at one.
    for (const char byte : bytes) {
        if (byte != '\0') kept += byte;
    }
    if (!kept.empty() && kept.back() == '\r') kept.pop_back();
    return displayText(kept.c_str());
}
