#include "gui/window/pasted_lines.h"

#include <cstring>

#include "gui/window/send_field_paste.h"

namespace {

constexpr const char* kBreaks = "\r\n";

// What of line the field takes when it already holds `taken` bytes.
std::string fitted(const std::string& line, size_t room, size_t taken) {
    return pasteThatFits(line.c_str(), taken < room ? room - taken : 0);
}

}  // namespace

bool hasLineBreak(const char* text) { return std::strpbrk(text, kBreaks) != nullptr; }

PastedLines splitPaste(const std::string& before, const char* text, const std::string& after,
                       const std::string& endOfLine, size_t room) {
    PastedLines lines;
    std::string pending = before;
    const std::string pasted(text);
    size_t at = 0;
    for (size_t end = pasted.find_first_of(kBreaks); end != std::string::npos;
         end = pasted.find_first_of(kBreaks, at)) {
        const size_t breakLength = pasted.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        const std::string lineBreak = endOfLine.empty() ? pasted.substr(end, breakLength) : endOfLine;
        lines.sends.push_back(pending + fitted(pasted.substr(at, end - at), room, pending.size()) + lineBreak);
        pending.clear();
        at = end + breakLength;
    }
    lines.field = pending + fitted(pasted.substr(at), room, pending.size() + after.size()) + after;
    return lines;
}
