// Committing a typed line by Enter or by "Send", and the end-of-line choice.
#include <gtest/gtest.h>

#include "fake_link.h"

#include <cstring>
#include <ostream>
#include <string>

#include "console_capture.h"
#include "gui/send_line.h"

namespace {

using test_support::ConsoleCapture;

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

void PrintTo(const EnterCase& c, std::ostream* out) {
    *out << "eol " << c.eolIndex << ", typed \"" << c.typed << "\"";
}

class CommitByEnter : public testing::TestWithParam<EnterCase> {};

TEST_P(CommitByEnter, AppendsTheChosenSuffixAndLogsBeforeAndAfter) {
    const EnterCase& c = GetParam();
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    state.eolIndex = c.eolIndex;
    std::strcpy(state.sendText, "earlier\r\n");
    type(state, c.typed);
    ConsoleCapture console;
    commitByEnter(state);
    EXPECT_STREQ(state.sendText, c.sent);
    EXPECT_STREQ(state.inputText, "");
    EXPECT_TRUE(state.sendPending);
    EXPECT_EQ(console.out(),
              std::string("Before concatenation: earlier\r\n\nAfter concatenation: ") + c.sent + "\n");
}

INSTANTIATE_TEST_SUITE_P(EndOfLine, CommitByEnter,
                         testing::Values(EnterCase{0, "abc", "abc"}, EnterCase{1, "abc", "abc\n"},
                                         EnterCase{2, "abc", "abc\r"}, EnterCase{3, "abc", "abc\r\n"},
                                         EnterCase{3, "", "\r\n"}, EnterCase{0, "", ""}),
                         [](const auto& info) {
                             return "Eol" + std::to_string(info.param.eolIndex) + (*info.param.typed ? "Text" : "Empty");
                         });

TEST(SendLine, SendCommitsTheTextAloneWhateverTheEndOfLine) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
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
    const std::string typed(kInputFieldCapacity - 1, 'x');
    ASSERT_EQ(typed.size(), 1021u);
    type(state, typed);
    ConsoleCapture console;
    commitByEnter(state);
    EXPECT_EQ(std::string(state.sendText), typed + "\r\n");
}

TEST(SendLine, PressOnTheFieldArmsEnterAndAPressElsewhereDisarms) {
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
    noteEolPopup(state, false);
    EXPECT_EQ(state.eolIndex, 2);
    EXPECT_EQ(console.out(), "Selected end of line: Carriage Return\nEnd Of Line2\n");
}

}  // namespace
