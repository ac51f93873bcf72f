// Well-formed UTF-8 as the program checks it, byte by byte: sequences of one to four
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>

// The length of the well-formed character that starts at text, or 0 when the byte
// there starts none (a stray continuation byte, a lead byte whose sequence is cut
// short or broken, or a byte that never occurs in UTF-8).
size_t utf8SequenceLength(const char* text, size_t available);

// The longest start of text that is at most maxBytes long and cuts no UTF-8 sequence in two.
std::string utf8Prefix(const std::string& text, size_t maxBytes);
