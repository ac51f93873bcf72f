// "Send as hex": the bytes a committed text stands for, or the line that says why
// nothing is sent.
#include <gtest/gtest.h>

#include <string>

#include "gui/window/hex_send.h"

namespace {

using namespace std::string_literals;

// The last field holds the expected bytes when valid is true, and otherwise the whole line shown
// to the user.
struct HexCase {
    const char* name;
    std::string text;
    bool valid;
    std::string bytesOrLine;
};

class HexSend : public testing::TestWithParam<HexCase> {};

TEST_P(HexSend, ReadsWholePairsOnly) {
    const HexText parsed = parseHexText(GetParam().text);
    EXPECT_EQ(parsed.valid, GetParam().valid);
    // One field is compared for each case: the bytes of a valid text or the problem of an invalid
    // one.
    EXPECT_EQ(GetParam().valid ? parsed.bytes : parsed.problem, GetParam().bytesOrLine);
    if (!parsed.valid) {
        EXPECT_EQ(parsed.bytes, "") << "nothing is sent";
    }
}

// Columns count from 1. A digit followed by a blank or the end is reported as unpaired, at its own
// column: 1 for "4 8", 4 for "48 6". A digit followed by another character is not: "0x48" names
// the x at column 2. Bytes that do not print are given by value, and of a two-byte UTF-8 character
// only the first is named. No digits at all is valid and gives no bytes.
INSTANTIATE_TEST_SUITE_P(Gui, HexSend, testing::Values(
    HexCase{"Blanks", "48 69 0d", true, "Hi\r"},
    HexCase{"EitherCase", "4A4b 0D 6b", true, "JK\rk"},
    HexCase{"EveryByteValue", "00 7f 80 FF", true, "\x00\x7f\x80\xff"s},
    HexCase{"BlanksAndTabsAround", " \t48  \t69 ", true, "Hi"},
    HexCase{"Empty", "", true, ""},
    HexCase{"BlanksAlone", "   ", true, ""},
    HexCase{"OddDigits", "48 6", false, "Send as hex: nothing sent, the digit at column 4 has no pair"},
    HexCase{"ThreeDigits", "486", false, "Send as hex: nothing sent, the digit at column 3 has no pair"},
    HexCase{"BlankInsideAPair", "4 8", false, "Send as hex: nothing sent, the digit at column 1 has no pair"},
    HexCase{"NonHexFirst", "g0", false, "Send as hex: nothing sent, 'g' at column 1 is not a hex digit"},
    HexCase{"NonHexSecond", "48 6z", false, "Send as hex: nothing sent, 'z' at column 5 is not a hex digit"},
    HexCase{"Prefix", "0x48", false, "Send as hex: nothing sent, 'x' at column 2 is not a hex digit"},
    HexCase{"Comma", "48,69", false, "Send as hex: nothing sent, ',' at column 3 is not a hex digit"},
    HexCase{"NotAscii", "48 \xc3\xa4", false, "Send as hex: nothing sent, byte 0xc3 at column 4 is not a hex digit"},
    HexCase{"LineFeed", "48\n", false, "Send as hex: nothing sent, byte 0x0a at column 3 is not a hex digit"}),
    [](const testing::TestParamInfo<HexCase>& info) { return info.param.name; });

}  // namespace
