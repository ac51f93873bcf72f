// The history as drawn: stray bytes become one mark each, everything else stays.
#include <gtest/gtest.h>

#include "gui/widgets/display_text.h"

namespace {

TEST(DisplayText, EachByteOutsideWellFormedUtf8BecomesOneMark) {
    const struct {
        const char* received;
        const char* shown;
    } cases[] = {
        {"plain text\r\n", "plain text\r\n"},
        {"\xe4\nNEXT LINE A", "?\nNEXT LINE A"},
        {"\xe4\xf6\xfc\xdf end", "???? end"},
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x94\x8c", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x94\x8c"},
        {"\x80\xbf lone continuations", "?? lone continuations"},
        {"cut short \xe2\x82", "cut short ??"},
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xff", "?? ??? ???? ?"},  // overlong, surrogate, too high, never UTF-8
        {"\x1b[1m\x7f\x01", "\x1b[1m\x7f\x01"},  // control bytes draw as they always did
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayText(c.received), c.shown) << testing::PrintToString(std::string(c.received));
    }
}

}  // namespace
