/*
 * Copies well-formed UTF-8 sequences whole and writes '?' for other bytes, moving on one byte so
 * that the next may start a sequence. The text ends at the first zero byte.
 */
#include "gui/widgets/display_text.h"

#include <cstring>

#include "text/utf8_text.h"

std::string displayText(const char* received) {
    const size_t size = std::strlen(received);
    std::string shown;
    shown.reserve(size);
    for (size_t at = 0; at < size;) {
        const size_t length = utf8SequenceLength(received + at, size - at);
        if (length == 0) {
            shown += '?';
            ++at;
        } else {
            shown.append(received + at, length);
            at += length;
        }
    }
    return shown;
}
