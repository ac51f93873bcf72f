// Bytes as a terminal shows them: every SGR case, the sequences that are removed, line
// breaks, CR and erase, tabs and UTF-8, each read whole, cut at every byte and byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/shown_lines.h"

namespace {

using terminal::DecodeOptions;
using terminal::decodedInPieces;
using terminal::EscapeParser;
using terminal::ShownLine;
using terminal::styleAfter;
using terminal::styleText;
using terminal::TerminalText;
using terminal::TextStyle;

// The style after SGR sequences.
std::string styleAfterSgr(const std::string& sequences) {
    TerminalText decoder;
    std::vector<ShownLine> lines;
    // The sequences go through the whole decoder, so the two expectations below also prove that
    // they leave no text and end no line. A sequence that leaked would show up in the failure
    // message.
    decoder.feed(sequences, lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(decoder.openLineEmpty()) << "shown: " << decoder.openLine().text;
    return styleText(decoder.style());
}

struct SgrCase {
    const char* sequences;
    const char* style;
};

class Sgr : public ::testing::TestWithParam<SgrCase> {};

TEST_P(Sgr, SetsTheStyle) { EXPECT_EQ(styleAfterSgr(GetParam().sequences), GetParam().style); }

// An empty parameter counts as 0, so "31;" sets red and then resets it. 22 clears bold and dim
// together, which leaves "UI" of "BDUI". 90 to 97 and 100 to 107 give indexes 8 to 15. Effects
// that stand before a malformed colour stay: "31;38;5" keeps f1.
INSTANTIATE_TEST_SUITE_P(
    Table, Sgr,
    ::testing::Values(
        SgrCase{"\x1b[31m", "f1"}, SgrCase{"\x1b[0;31m", "f1"}, SgrCase{"\x1b[31m\x1b[0m", ""},
        SgrCase{"\x1b[31m\x1b[m", ""}, SgrCase{"\x1b[1m", "B"}, SgrCase{"\x1b[2m", "D"},
        SgrCase{"\x1b[4m", "U"}, SgrCase{"\x1b[7m", "I"}, SgrCase{"\x1b[1;2;4;7m", "BDUI"},
        SgrCase{"\x1b[1;2;4;7;22m", "UI"}, SgrCase{"\x1b[4;7;24m", "I"}, SgrCase{"\x1b[4;7;27m", "U"},
        SgrCase{"\x1b[31;42;39m", "b2"}, SgrCase{"\x1b[31;42;49m", "f1"}, SgrCase{"\x1b[30m", "f0"},
        SgrCase{"\x1b[37m", "f7"}, SgrCase{"\x1b[90m", "f8"}, SgrCase{"\x1b[97m", "f15"},
        SgrCase{"\x1b[40m", "b0"}, SgrCase{"\x1b[47m", "b7"}, SgrCase{"\x1b[100m", "b8"},
        SgrCase{"\x1b[107m", "b15"}, SgrCase{"\x1b[38;5;196m", "f196"}, SgrCase{"\x1b[48;5;21m", "b21"},
        SgrCase{"\x1b[38;5;0;48;5;255m", "f0b255"}, SgrCase{"\x1b[38;2;1;2;3m", "f#010203"},
        SgrCase{"\x1b[48;2;255;128;0m", "b#ff8000"}, SgrCase{"\x1b[38;2;10;20;30;1m", "f#0a141eB"},
        SgrCase{"\x1b[1;31m", "f1B"}, SgrCase{"\x1b[;31m", "f1"}, SgrCase{"\x1b[31;m", ""},
        SgrCase{"\x1b[0031m", "f1"},
        // Malformed colours end the sequence's effect where they stand.
        SgrCase{"\x1b[38;5;256m", ""}, SgrCase{"\x1b[38;2;1;2m", ""}, SgrCase{"\x1b[31;38;5m", "f1"},
        SgrCase{"\x1b[38;2;1;2;300m", ""}, SgrCase{"\x1b[38;9;1m", ""}, SgrCase{"\x1b[38m", ""},
        SgrCase{"\x1b[99999999m", ""}, SgrCase{"\x1b[5;8;53m", ""},
        // Not an SGR: private markers, sub-parameters and intermediates change nothing.
        SgrCase{"\x1b[?31m", ""}, SgrCase{"\x1b[38:5:196m", ""}, SgrCase{"\x1b[31 m", ""},
        SgrCase{"\x1b[31m\x1b" "c", ""}));

struct TextCase {
    const char* name;
    // A std::string, because one case holds a NUL byte that would end a C string; that case gives
    // its length of 8 explicitly.
    std::string bytes;
    // As decodedInPieces writes them, so a line that is still open comes last behind a '|'.
    std::vector<std::string> lines;
    // When false, a CR goes back to the first column and later text overwrites the row. When true,
    // it ends the line, and an LF after it adds no second break.
    bool crStartsLine = false;
};

class Decode : public ::testing::TestWithParam<TextCase> {};

TEST_P(Decode, ShowsTheLinesReadWholeCutAnywhereAndByteByByte) {
    const TextCase& c = GetParam();
    const DecodeOptions options{c.crStartsLine};
    EXPECT_EQ(decodedInPieces(c.bytes, {}, options), c.lines);
    // Cuts run from 1 to size - 1, so neither piece is empty. A cut may fall inside an escape
    // sequence, a UTF-8 character or a CR LF pair, and the decoder has to carry its state over to
    // the next piece.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
        EXPECT_EQ(decodedInPieces(c.bytes, {cut}, options), c.lines) << "cut at " << cut;
    }
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(decodedInPieces(c.bytes, everyByte, options), c.lines);
}

std::string repeated(char c, size_t count) { return std::string(count, c); }

// In "abcdef" two backspaces put the cursor on column 4: erasing to the start blanks columns 0 to
// 4 and leaves "f", while erasing the whole row keeps the cursor there, so "x" follows four
// blanks. In OverlongCsiEnds the ESC, the bracket and 100 digits make 102 bytes; the parser
// swallows kMaxSequence of them and the rest shows as text. UnendedOscEnds counts the same way
// with 1102 and kMaxString.
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(
        TextCase{"EspIdfError", "\x1b[0;31mE (312) wifi: fail\x1b[0m\n", {"{f1}E (312) wifi: fail"}},
        TextCase{"ColourChangesInALine", "ok \x1b[1;33mwarn\x1b[0m done\n", {"ok {f3B}warn{} done"}},
        TextCase{"ColourLastsAcrossLines", "\x1b[32mone\ntwo\x1b[0m\nthree\n", {"{f2}one", "{f2}two", "three"}},
        TextCase{"TrueAnd256Colours", "\x1b[38;2;1;2;3ma\x1b[48;5;200mb\n", {"{f#010203}a{f#010203b200}b"}},
        TextCase{"OpenLine", "\x1b[31mabc", {"|{f1}abc"}},
        TextCase{"CrLfIsOneBreak", "a\r\nb\r\n", {"a", "b"}},
        TextCase{"LoneCrOverwrites", "progress 10%\rprogress 20%\n", {"progress 20%"}},
        TextCase{"ShorterTextOverwritesOnlyItsColumns", "abcdef\rXY\n", {"XYcdef"}},
        TextCase{"EraseToEnd", "abcdef\rXY\x1b[K\n", {"XY"}},
        TextCase{"EraseToEndWithZero", "abcdef\rXY\x1b[0K\n", {"XY"}},
        TextCase{"EraseToStart", "abcdef\b\b\x1b[1K\n", {"     f"}},
        TextCase{"EraseWholeRow", "abcdef\b\b\x1b[2Kx\n", {"    x"}},
        TextCase{"Backspace", "ab\bc\n", {"ac"}},
        TextCase{"SpinnerColoured", "\x1b[36m|\r/\r-\x1b[0m\n", {"{f6}-"}},
        TextCase{"CrStartsLine", "a\rb\r\nc\rd\n", {"a", "b", "c", "d"}, true},
        TextCase{"CrStartsLineWithSequenceBeforeLf", "a\r\x1b[0m\nb\n", {"a", "b"}, true},
        TextCase{"CrStartsLineThenCr", "a\r\rb\n", {"a", "", "b"}, true},
        TextCase{"Tabs", "ab\tc\n12345678\tx\n\tz\n", {"ab      c", "12345678        x", "        z"}},
        TextCase{"OscEndedByBel", "\x1b]0;title\x07ok\n", {"ok"}},
        TextCase{"OscEndedBySt", "\x1b]0;title\x1b\\ok\n", {"ok"}},
        TextCase{"OscWithUtf8", "\x1b]2;caf\xc3\xa9\x07ok\n", {"ok"}},
        TextCase{"OscCutByLineFeed", "\x1b]0;title\nnext\n", {"", "next"}},
        TextCase{"DcsAndApc", "\x1bPq#0\x1b\\a\x1b_x\x1b\\b\n", {"ab"}},
        TextCase{"OtherCsiRemoved", "\x1b[2J\x1b[H\x1b[?25l\x1b[10;20Hok\x1b[?25h\n", {"ok"}},
        TextCase{"TwoByteEscapesRemoved", "a\x1b" "7b\x1b" "8c\x1b(Bd\n", {"abcd"}},
        TextCase{"FullResetClearsStyle", "\x1b[31ma\x1b" "cb\n", {"{f1}a{}b"}},
        TextCase{"LoneEscBeforeControl", "a\x1b\x01" "b\x1b\n", {"a b"}},
        TextCase{"EscInsideCsiStartsAnew", "\x1b[31\x1b[32mx\n", {"{f2}x"}},
        TextCase{"LineFeedBreaksCsi", "a\x1b[31\nb\n", {"a", "b"}},
        TextCase{"NonAsciiBreaksCsi", "\x1b[3\xc3\xa9x\n", {"\xc3\xa9x"}},
        TextCase{"NulAndBelShowNothing", std::string("a\0b\x07" "c\x01" "d\n", 8), {"abc d"}},
        TextCase{"Utf8", "\xe2\x82\xac \xd0\x96 \xe4\xb8\xad \xf0\x9f\x98\x80\n",
                 {"\xe2\x82\xac \xd0\x96 \xe4\xb8\xad \xf0\x9f\x98\x80"}},
        TextCase{"InvalidUtf8OneQuestionMarkAByte", "a\xff" "b\xc0\xaf" "c\xed\xa0\x80" "d\n", {"a?b??c???d"}},
        TextCase{"CutCharacterAtLineEnd", "\xe2\x82\n\xe2\x82\xac\n", {"??", "\xe2\x82\xac"}},
        TextCase{"SequenceInsideCharacter", "\xe2\x82\x1b[31m\xac\n", {"??{f1}?"}},
        TextCase{"OverlongCsiEnds", "\x1b[" + repeated('1', 100) + "mX\n",
                 {repeated('1', 102 - EscapeParser::kMaxSequence) + "mX"}},
        TextCase{"UnendedOscEnds", "\x1b]" + repeated('t', 1100) + "X\n",
                 {repeated('t', 1102 - EscapeParser::kMaxString) + "X"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(Decode, ResetForgetsStyleSequenceAndLine) {
    TerminalText decoder;
    std::vector<ShownLine> lines;
    decoder.feed("\x1b[31mred\x1b]0;unended", lines);
    // Without the reset, "plain" would be taken for more of the unended title, and the open line
    // would still hold the red "red".
    decoder.reset();
    decoder.feed("plain\n", lines);
    // Both feeds append to the same vector, so a size of one also shows that the first feed ended
    // no line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(terminal::writtenOut(lines[0]), "plain");
}

TEST(Decode, StartsFromAGivenStyle) {
    TerminalText decoder;
    // The colours and bold of both sequences add up to f2, b4 and B; the "x" and the line feed
    // between them do not touch the style.
    decoder.setStyle(styleAfter("\x1b[1;32mx\x1b[44m\n", TextStyle()));
    std::vector<ShownLine> lines;
    decoder.feed("go\n", lines);
    EXPECT_EQ(terminal::writtenOut(lines.at(0)), "{f2b4B}go");
}

TEST(Decode, StyleAfterAgreesWithTheDecoder) {
    // Red gives way to index 9 with underline, the title changes nothing, inverse goes on and off
    // again, and background 4 stays. The last sequence has no final byte, so its colour does not
    // count.
    const std::string bytes = "\x1b[31ma\x1b[38;5;9;4mb\x1b]0;x\x07\x1b[7m\x1b[27;44mc\x1b[38;2;1;2;3";
    TerminalText decoder;
    std::vector<ShownLine> lines;
    decoder.feed(bytes, lines);
    EXPECT_EQ(styleText(styleAfter(bytes, TextStyle())), styleText(decoder.style()));
    // The written-out style keeps the two from agreeing on the same wrong answer.
    EXPECT_EQ(styleText(decoder.style()), "f9b4U");
}

}  // namespace
