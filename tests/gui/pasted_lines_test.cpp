// A paste with line breaks taken as typed lines: the sends, each with its end-of-line,
// and what stays in the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/window/pasted_lines.h"

namespace {

// Feeds splitPaste the field's text on either side of the selection, the pasted text and the
// end-of-line, and checks which sends come out and what the field keeps. One test is a table of
// break styles, another goes to the exact limit of the room given here in bytes. The two small
// helpers, which find a break in a paste and in a finished send, are checked on their own.
constexpr size_t kRoom = 1020;

TEST(PastedLines, TellsALineBreak) {
    for (const char* text : {"a\nb", "a\r\nb", "a\rb", "\n"}) EXPECT_TRUE(hasLineBreak(text)) << text;
    for (const char* text : {"", "a b\t\x01"}) EXPECT_FALSE(hasLineBreak(text)) << text;
}

TEST(PastedLines, EachCompleteLineIsASendAndTheRestStaysInTheField) {
    // before goes in front of the first send only and after behind the rest only: "ab", "X\nY",
    // "cd" sends "abX\n" and keeps "Ycd". An empty endOfLine leaves each break as pasted.
    const struct {
        const char* what;
        std::string before, text, after, endOfLine;
        std::vector<std::string> sends;
        std::string field;
    } cases[] = {
        {"LF, New Line", "", "reset\nstart\nx", "", "\n", {"reset\n", "start\n"}, "x"},
        {"CR LF, Both NL & CR", "", "reset\r\nstart\r\n", "", "\r\n", {"reset\r\n", "start\r\n"}, ""},
        {"CR, Carriage Return", "", "a\rb", "", "\r", {"a\r"}, "b"},
        {"CR CR is two breaks", "", "a\r\rb", "", "\n", {"a\n", "\n"}, "b"},
        {"LF CR is two breaks", "", "a\n\rb", "", "\n", {"a\n", "\n"}, "b"},
        {"an empty line is a send", "", "\n\nz", "", "\r", {"\r", "\r"}, "z"},
        {"No Line Ending: each break as it was", "", "a\r\nb\rc\nd", "", "", {"a\r\n", "b\r", "c\n"}, "d"},
        {"text around the selection", "ab", "X\nY", "cd", "\n", {"abX\n"}, "Ycd"},
        {"ending in a break, the text after stays", "ab", "X\n", "cd", "\n", {"abX\n"}, "cd"},
        {"control characters dropped as in any paste", "", "a\tb\x01\nc", "", "\n", {"ab\n"}, "c"},
    };
    for (const auto& c : cases) {
        const PastedLines lines = splitPaste(c.before, c.text.c_str(), c.after, c.endOfLine, kRoom);
        EXPECT_EQ(lines.sends, c.sends) << c.what;
        EXPECT_EQ(lines.field, c.field) << c.what;
    }
}

TEST(PastedLines, ALineLongerThanTheFieldIsSentWholeAndARestThatDoesNotFitRefusesThePaste) {
    const std::string eAcute = "\xc3\xa9";
    std::string eAcutes;
    // 600 characters of two bytes each: 1200 bytes, over the room only if bytes are counted.
    for (int i = 0; i < 600; ++i) eAcutes += eAcute;
    const std::string text = std::string(1030, 'x') + "\n" + eAcutes + "\n" + std::string(1018, 'z');
    const PastedLines lines = splitPaste("ab", text.c_str(), "cd", "\r\n", kRoom);
    const std::vector<std::string> sends = {"ab" + std::string(1030, 'x') + "\r\n", eAcutes + "\r\n"};
    EXPECT_EQ(lines.sends, sends);
    // Both sends are over 1020 bytes, 1032 with "ab" in front and 1200, yet go out whole; only the
    // rest is held to the limit. 1018 plus "cd" is exactly 1020, and one more z is refused.
    EXPECT_EQ(lines.longLines, 2u);
    EXPECT_EQ(lines.field, std::string(1018, 'z') + "cd");
    EXPECT_FALSE(lines.refused) << "1020 bytes fit";
    const std::string more = text + "z";
    EXPECT_TRUE(splitPaste("ab", more.c_str(), "cd", "\r\n", kRoom).refused);
}

TEST(PastedLines, ASendsLineBreakStartsAfterItsText) {
    // Without a break the start is the length, so the bytes before it are the text in each case.
    for (const auto& [send, start] : {std::pair<std::string, size_t>{"48 69\r\n", 5}, {"ab\n", 2}, {"ab\r", 2},
                                      {"\r\n", 0}, {"", 0}, {"ab", 2}}) {
        EXPECT_EQ(lineBreakStart(send), start) << testing::PrintToString(send);
    }
}

}  // namespace
