// "Line settings" in the history's menu: its choices, and a choice applied to the link.
#include <gtest/gtest.h>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/window/line_controls.h"

namespace {

// Checks which choices each line setting offers and what choosing one does to an open port. The
// labels are joined with spaces, so that one string comparison covers their wording and their
// order. The other test makes four choices in a row on one connection, then reads the outcome from
// three sides: the settings the platform was given, the console line of each change, and the
// settings the link reports.
std::string labels(const std::vector<LineChoice>& choices) {
    std::string text;
    for (const LineChoice& choice : choices) text += std::string(text.empty() ? "" : " ") + choice.label;
    return text;
}

TEST(LineControls, EachSettingOffersItsChoices) {
    EXPECT_EQ(labels(lineChoices(LineSetting::DataBits, false)), "5 6 7 8");
    EXPECT_EQ(labels(lineChoices(LineSetting::Parity, false)), "None Odd Even Mark Space");
    EXPECT_EQ(labels(lineChoices(LineSetting::StopBits, false)), "1 2");
    // The flag adds 1.5 between the two whole values; without it the list goes straight from 1 to
    // 2.
    EXPECT_EQ(labels(lineChoices(LineSetting::StopBits, true)), "1 1.5 2");
    EXPECT_EQ(labels(lineChoices(LineSetting::FlowControl, false)), "None RTS/CTS XON/XOFF");
}

class LineChoices : public FakeLinkTest {};

TEST_F(LineChoices, AChoiceChangesOneSettingOfTheOpenPort) {
    connectLink();
    MonitorState state(link);
    test_support::ConsoleCapture console;
    chooseLineSetting(state, LineSetting::DataBits, 7);
    chooseLineSetting(state, LineSetting::Parity, serial::kParityEven);
    chooseLineSetting(state, LineSetting::StopBits, serial::kStopBitsTwo);
    chooseLineSetting(state, LineSetting::FlowControl, serial::kFlowHardware);
    // 9600 was not among the choices: a change of one setting carries the others over.
    EXPECT_EQ(platform.appliedLineSettings(),
              (serial::LineSettings{9600, 7, serial::kParityEven, serial::kStopBitsTwo, serial::kFlowHardware}));
    // One line per choice, so the settings add up in order: 7N1, 7E1, 7E2, and then the flow
    // control alone changes.
    EXPECT_EQ(console.out(),
              "useSerial:: Set COM1 to 9600 baud 7N1, no flow control\n"
              "useSerial:: Set COM1 to 9600 baud 7E1, no flow control\n"
              "useSerial:: Set COM1 to 9600 baud 7E2, no flow control\n"
              "useSerial:: Set COM1 to 9600 baud 7E2, RTS/CTS flow control\n");
    const serial::LineSettings line = link.lineSettings();
    EXPECT_EQ(lineSettingValue(line, LineSetting::DataBits), 7);
    EXPECT_EQ(lineSettingValue(line, LineSetting::FlowControl), serial::kFlowHardware);
}

}  // namespace
