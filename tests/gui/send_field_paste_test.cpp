// What a paste puts into the send field: what the field takes of the clipboard, as far
// as it fits, cut between characters.
#include <gtest/gtest.h>

#include <string>

#include "gui/window/send_field_paste.h"

namespace {

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

TEST(PasteThatFits, KeepsWhatFitsCutBetweenCharacters) {
    const std::string eAcute = "\xc3\xa9";
    const std::string euro = "\xe2\x82\xac";
    const std::string replacement = "\xef\xbf\xbd";
    const struct {
        std::string clipboard;
        size_t room;
        std::string kept;
    } cases[] = {
        {"short", 1021, "short"},
        {std::string(1030, 'x'), 1021, std::string(1021, 'x')},
        {repeated(eAcute, 600), 1019, repeated(eAcute, 509)},  // an odd room: the last byte stays free
        {"ab" + repeated(euro, 3), 10, "ab" + repeated(euro, 2)},
        {"abc", 0, ""},
        {"line one\r\nline\ttwo\x01", 1021, "line onelinetwo"},  // the field takes no control character
        {"\xe4\nNEXT", 1021, replacement + "NEXT"},                // a stray byte takes nothing after it
        {"plug \xf0\x9f\x94\x8c", 1021, "plug " + replacement},    // above U+FFFF: not in 16-bit characters
        {"a\xe4", 3, "a"},                                         // the replacement takes three bytes too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pasteThatFits(c.clipboard.c_str(), c.room), c.kept)
            << testing::PrintToString(c.clipboard.substr(0, 40)) << " into " << c.room;
    }
}

}  // namespace
