// "Send as hex": the committed text read as bytes written in hex. Pairs of hex digits,
// upper or lower case, with blanks (spaces, tabs) allowed between pairs: "48 69 0d"
// is "Hi\r". Text of blanks alone, or none, is zero bytes, so that Enter sends the
// end-of-line sequence alone, as an empty line of text does.
#pragma once

#include <string>

struct HexText {
    bool valid = false;
    std::string bytes;    // the bytes, NUL included, when valid
    std::string problem;  // the console line when not: nothing is sent
};

// Lines for text that is not whole pairs, with the column (from 1) where it goes wrong:
//   "Send as hex: nothing sent, 'g' at column 4 is not a hex digit"
//   "Send as hex: nothing sent, byte 0xc3 at column 4 is not a hex digit"
//   "Send as hex: nothing sent, the digit at column 7 has no pair"
HexText parseHexText(const std::string& text);

// The start of every problem line.
constexpr const char* kHexNothingSent = "Send as hex: nothing sent, ";
