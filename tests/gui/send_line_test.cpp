// Committing a typed line by Enter or by "Send", and the end-of-line choice.
#include <gtest/gtest.h>

#include "fake_link.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui/window/send_line.h"

namespace {

using test_support::ConsoleCapture;

// Checks how a typed line is committed, by calling the commit functions on a MonitorState without
// any GUI. A test fills the field with type(), which needs room for the terminating NUL, then
// commits by Enter or by Send and reads the state and the captured console. Text commits are
// judged by sendText and sendPending; hex commits go on through writePendingLine to the fake link,
// because their bytes may hold a NUL.
void type(MonitorState& state, const std::string& text) {
    ASSERT_LT(text.size(), kInputFieldCapacity);
    std::memcpy(state.inputText, text.c_str(), text.size() + 1);
}

TEST(SendLine, SuffixesMatchTheirLabels) {
    const char* expected[][2] = {
        {"No Line Ending", ""}, {"New Line", "\n"}, {"Carriage Return", "\r"}, {"Both NL & CR", "\r\n"}};
    for (int index = 0; index < kEolCount; ++index) {
        EXPECT_STREQ(kEolNames[index], expected[index][0]);
        EXPECT_STREQ(kEolSuffixes[index], expected[index][1]);
    }
}

struct EnterCase {
    int eolIndex;
    const char* typed;
    const char* sent;
};

// GoogleTest finds this overload through the argument's namespace and uses it to name the case in
// failure messages.
void PrintTo(const EnterCase& c, std::ostream* out) {
    *out << "eol " << c.eolIndex << ", typed \"" << c.typed << "\"";
}

class CommitByEnter : public testing::TestWithParam<EnterCase> {};

TEST_P(CommitByEnter, AppendsTheChosenSuffixAndLogsBeforeAndAfter) {
    const EnterCase& c = GetParam();
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    state.eolIndex = c.eolIndex;
    // An older line is left in sendText so that the test shows the commit replaces it rather than
    // adding to it, and that the first log line is written before that happens.
    std::strcpy(state.sendText, "earlier\r\n");
    type(state, c.typed);
    ConsoleCapture console;
    commitByEnter(state);
    EXPECT_STREQ(state.sendText, c.sent);
    EXPECT_STREQ(state.inputText, "");
    EXPECT_TRUE(state.sendPending);
    // The old line brings its own \r\n and the log adds \n, hence the two newlines in a row before
    // "After concatenation".
    EXPECT_EQ(console.out(),
              std::string("Before concatenation: earlier\r\n\nAfter concatenation: ") + c.sent + "\n");
}

INSTANTIATE_TEST_SUITE_P(EndOfLine, CommitByEnter,
                         testing::Values(EnterCase{0, "abc", "abc"}, EnterCase{1, "abc", "abc\n"},
                                         EnterCase{2, "abc", "abc\r"}, EnterCase{3, "abc", "abc\r\n"},
                                         EnterCase{3, "", "\r\n"}, EnterCase{0, "", ""}),
                         [](const auto& info) {
                             // Test names must be unique within the suite, so the index alone will
                             // not do: {3, "abc"} becomes Eol3Text and {3, ""} becomes Eol3Empty.
                             return "Eol" + std::to_string(info.param.eolIndex) + (*info.param.typed ? "Text" : "Empty");
                         });

TEST(SendLine, SendCommitsTheTextAloneWhateverTheEndOfLine) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    // With \r\n chosen, a suffix added by mistake would show up in sendText.
    state.eolIndex = 3;
    type(state, "abc");
    ConsoleCapture console;
    commitBySend(state);
    EXPECT_STREQ(state.sendText, "abc");
    EXPECT_STREQ(state.inputText, "");
    EXPECT_TRUE(state.sendPending);
    EXPECT_EQ(console.out(), "Send button pressed\n");
}

TEST(SendLine, AFullFieldWithTheLongestSuffixIsCommittedWhole) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    state.eolIndex = 3;
    // The longest text the field holds beside its NUL: 1021 characters and the two of \r\n make
    // 1023, so sendText needs 1024 bytes to keep it whole with its terminator.
    const std::string typed(kInputFieldCapacity - 1, 'x');
    ASSERT_EQ(typed.size(), 1021u);
    type(state, typed);
    ConsoleCapture console;
    commitByEnter(state);
    EXPECT_EQ(std::string(state.sendText), typed + "\r\n");
}

struct HexCommitCase {
    const char* name;
    bool byEnter;
    int eolIndex;
    const char* typed;
    std::string bytes;    // committed; empty with pending false when nothing is
    std::string console;  // what the commit writes
};

class CommitHex : public FakeLinkTest, public testing::WithParamInterface<HexCommitCase> {};

// sendText stays the text line committed last; the bytes, NUL included, go by their length.
TEST_P(CommitHex, ReadsTheFieldAsHexBytesOrCommitsNothing) {
    const HexCommitCase& c = GetParam();
    connectLink();
    MonitorState state(link);
    state.sendAsHex = true;
    state.eolIndex = c.eolIndex;
    std::strcpy(state.sendText, "earlier");
    type(state, c.typed);
    ConsoleCapture console;
    if (c.byEnter) commitByEnter(state);
    else commitBySend(state);
    // Whether a case commits is read from its expected console text, so a new failing case must
    // have "nothing sent" in its message.
    const bool committed = c.console.find("nothing sent") == std::string::npos;
    EXPECT_EQ(state.sendPending, committed);
    EXPECT_STREQ(state.inputText, committed ? "" : c.typed) << "text that is not hex stays as typed";
    EXPECT_STREQ(state.sendText, "earlier");
    // Called for the failing cases too: with nothing pending it must neither send a byte nor write
    // to the console, which the checks below confirm.
    writePendingLine(state);
    EXPECT_EQ(sent(), c.bytes);
    EXPECT_EQ(console.out(), c.console);
    EXPECT_EQ(console.err(), "");
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(SendLine, CommitHex, testing::Values(
    HexCommitCase{"EnterAppendsTheEndOfLine", true, 3, "48 69 0d", "Hi\r\r\n",
                  "Send as hex: 48 69 0d 0d 0a\nSending input over serial\n"},
    HexCommitCase{"NulInside", true, 0, "00 41 00", "\0A\0"s, "Send as hex: 00 41 00\nSending input over serial\n"},
    HexCommitCase{"SendWithoutTheEndOfLine", false, 3, "FF fe", "\xff\xfe",
                  "Send button pressed\nSend as hex: ff fe\nSending input over serial\n"},
    HexCommitCase{"EnterOnBlanksSendsTheEndOfLineAlone", true, 1, "  ", "\n",
                  "Send as hex: 0a\nSending input over serial\n"},
    HexCommitCase{"NotHexByEnter", true, 3, "48 6g", "",
                  "Send as hex: nothing sent, 'g' at column 5 is not a hex digit\n"},
    HexCommitCase{"OddDigitsBySend", false, 0, "486", "",
                  "Send button pressed\nSend as hex: nothing sent, the digit at column 3 has no pair\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendLine, PressOnTheFieldArmsEnterAndAPressElsewhereDisarms) {
    // A press on the field arms, a press elsewhere disarms, and with no press at all the state
    // stays as it was, as the last two cases show for both values.
    struct Case {
        bool armedBefore, onField, anywhere, armedAfter;
    } cases[] = {
        {false, true, true, true}, {true, false, true, false}, {true, false, false, true}, {false, false, false, false}};
    for (const Case& c : cases) {
        StandaloneState standalone;
        MonitorState& state = standalone.state;
        state.inputArmed = c.armedBefore;
        noteInputPress(state, c.onField, c.anywhere);
        EXPECT_EQ(state.inputArmed, c.armedAfter) << c.armedBefore << c.onField << c.anywhere;
    }
}

TEST(SendLine, EndOfLinePopupLogsTheChoiceAndItsClosingOnce) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    ConsoleCapture console;
    noteEolPopup(state, true);
    chooseEol(state, 2);
    noteEolPopup(state, false);
    // The popup is reported closed a second time, as happens when a caller reports on every frame;
    // only the change from open to closed may log, so "End Of Line2" appears once, with the chosen
    // index at its end.
    noteEolPopup(state, false);
    EXPECT_EQ(state.eolIndex, 2);
    EXPECT_EQ(console.out(), "Selected end of line: Carriage Return\nEnd Of Line2\n");
}

}  // namespace

namespace {

// Every way of sending makes the text sent, without its end of line, the newest line
// that Up recalls; text that was not sent is not kept.
TEST(SendLine, WhatIsSentIsRecalled) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    test_support::ConsoleCapture quiet;
    state.eolIndex = 3;
    type(state, "by enter");
    commitByEnter(state);
    type(state, "by send");
    commitBySend(state);
    PastedLines pasted;
    // Pasted lines carry their end of line already; it is stripped for recall, and the blank
    // middle line leaves no entry.
    pasted.sends = {"pasted one\r\n", "\r\n", "pasted two\r\n"};
    sendPastedLines(state, pasted);
    state.sendAsHex = true;
    type(state, "48 6");  // not hex pairs: nothing sent
    commitByEnter(state);
    commitBySend(state);
    // A hex line is recalled as it was typed, "48 69", not as the bytes "Hi" it stands for. No
    // writePendingLine follows, so the commit itself is what records it.
    type(state, "48 69");
    commitBySend(state);
    EXPECT_EQ(state.recall.lines(),
              (std::vector<std::string>{"by enter", "by send", "pasted one", "pasted two", "48 69"}));
}

}  // namespace
