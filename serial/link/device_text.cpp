/*
 * Replaces control characters and malformed bytes in text, walking it one UTF-8 sequence at a
 * time. A sequence length of 0 marks a malformed byte, which becomes '?' and is stepped over
 * singly. safeDescription also trims and merges blanks, while safeName keeps each one.
 */
#include "serial/link/device_text.h"

#include "text/utf8_text.h"

namespace serial {

namespace {

// C0 controls, DEL, and the C1 controls, which a terminal may act on as well.
bool isControlCharacter(const std::string& text, size_t at, size_t length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 1) return byte < 0x20 || byte == 0x7F;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F; C2 A0, the no-break space, passes.
    return length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

std::string safeDescription(const std::string& text) {
    std::string safe;
    bool blankPending = false;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text.data() + at, text.size() - at);
        const size_t taken = length == 0 ? 1 : length;
        if (length != 0 && (text[at] == ' ' || isControlCharacter(text, at, length))) {
            // Written only once something visible follows, so blanks at either end vanish and runs
            // shrink to one: " a\t\nb " gives "a b".
            blankPending = !safe.empty();
        } else {
            if (blankPending) safe += ' ';
            blankPending = false;
            if (length == 0) {
                safe += '?';
            } else {
                safe.append(text, at, length);
            }
        }
        at += taken;
    }
    return safe;
}

std::string safeName(const std::string& text) {
    std::string safe;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text.data() + at, text.size() - at);
        if (length == 0) {
            safe += '?';
            ++at;
            continue;
        }
        if (isControlCharacter(text, at, length)) {
            safe += ' ';
        } else {
            safe.append(text, at, length);
        }
        at += length;
    }
    return safe;
}

}  // namespace serial
