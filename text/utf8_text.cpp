#include "text/utf8_text.h"

size_t utf8SequenceLength(const char* text, size_t available) {
    if (available == 0) return 0;
    const auto byteAt = [text](size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) return 1;
    // The second byte's range is narrower after the leads that would otherwise allow
    // overlong forms (E0, F0), surrogates (ED) or code points past U+10FFFF (F4).
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (available < length || byteAt(1) < low || byteAt(1) > high) return 0;
    for (size_t index = 2; index < length; ++index) {
        if ((byteAt(index) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::string utf8Prefix(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
