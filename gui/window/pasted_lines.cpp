/*
 * Turns a paste into the lines to send at once and the rest that stays in the field, and words the
 * console lines about it. splitPaste only works out the result; sending it, or refusing it, is
 * left to the caller.
 */
#include "gui/window/pasted_lines.h"

#include <cstring>

#include "gui/window/send_field_paste.h"

namespace {

constexpr const char* kBreaks = "\r\n";

// The characters of line that the field takes, however many.
std::string cleaned(const std::string& line) { return pasteThatFits(line.c_str(), line.size() * 3); }

}  // namespace

bool hasLineBreak(const char* text) { return std::strpbrk(text, kBreaks) != nullptr; }

PastedLines splitPaste(const std::string& before, const char* text, const std::string& after,
                       const std::string& endOfLine, size_t room) {
    PastedLines lines;
    // The text before the selection belongs to the first line only; it is cleared after that, or
    // goes into the field if there was no break.
    std::string pending = before;
    const std::string pasted(text);
    size_t at = 0;
    for (size_t end = pasted.find_first_of(kBreaks); end != std::string::npos;
         end = pasted.find_first_of(kBreaks, at)) {
        // CR LF counts as one break. At a CR that ends the text, compare sees just that one
        // character and the length is 1.
        const size_t breakLength = pasted.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        const std::string lineBreak = endOfLine.empty() ? pasted.substr(end, breakLength) : endOfLine;
        const std::string line = pending + cleaned(pasted.substr(at, end - at));
        if (line.size() > room) ++lines.longLines;
        lines.sends.push_back(line + lineBreak);
        pending.clear();
        at = end + breakLength;
    }
    // With before "x", after "y" and LF as the ending, "ab\ncd" sends "xab\n" and leaves "cdy".
    lines.field = pending + cleaned(pasted.substr(at)) + after;
    lines.refused = lines.field.size() > room;
    return lines;
}

size_t lineBreakStart(const std::string& send) {
    // "ab\r\n" gives 2; a send of nothing but breaks gives 0.
    const size_t last = send.find_last_not_of(kBreaks);
    return last == std::string::npos ? 0 : last + 1;
}

std::string pasteRefusedLine(size_t bytes, size_t room) {
    return "Nothing pasted: the field would hold " + std::to_string(bytes) + " bytes, it takes " +
           std::to_string(room);
}

std::string pasteSentWholeLine(size_t longLines) {
    return "Paste sent whole: " + std::to_string(longLines) + (longLines == 1 ? " line" : " lines") +
           " longer than the field holds";
}
