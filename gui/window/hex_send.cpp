/*
 * Reads text as pairs of hex digits from left to right and stops at the first character that
 * breaks the pattern. Problems are returned in a fresh HexText, so bytes read before the bad
 * character are dropped and valid stays false.
 */
#include "gui/window/hex_send.h"

#include <cstdio>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

HexText problem(const std::string& what) {
    HexText result;
    result.problem = kHexNothingSent + what;
    return result;
}

HexText notHex(char c, size_t index) {
    const auto byte = static_cast<unsigned char>(c);
    char shown[16];
    // A byte that is not printable ASCII would break the line or the console's UTF-8.
    if (byte >= 0x20 && byte <= 0x7e) std::snprintf(shown, sizeof shown, "'%c'", c);
    else std::snprintf(shown, sizeof shown, "byte 0x%02x", byte);
    return problem(std::string(shown) + " at column " + std::to_string(index + 1) + " is not a hex digit");
}

}  // namespace

HexText parseHexText(const std::string& text) {
    HexText result;
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        if (high < 0) return notHex(text[i], i);
        // The end of the text is tested before the next character is read. A blank cannot split a
        // pair: "4 8" fails at column 1.
        if (i + 1 == text.size() || isBlank(text[i + 1])) {
            return problem("the digit at column " + std::to_string(i + 1) + " has no pair");
        }
        const int low = hexValue(text[i + 1]);
        if (low < 0) return notHex(text[i + 1], i + 1);
        // The first digit is the high half: '4' and '8' give 4 * 16 + 8 = 0x48.
        result.bytes += static_cast<char>(high << 4 | low);
        i += 2;
    }
    result.valid = true;
    return result;
}
