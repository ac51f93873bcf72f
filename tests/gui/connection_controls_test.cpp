// The top row's decisions: the tables, the port getter's log and the popups' lines.
#include <gtest/gtest.h>

#include "fake_link.h"

#include <string>
#include <vector>

#include "console_capture.h"
#include "gui/window/connection_controls.h"

namespace {

using test_support::ConsoleCapture;

TEST(ConnectionControls, BaudRatesInOfferedOrder) {
    const std::vector<int32_t> expected = {300,    600,    750,    1200,   2400,   4800,    9600,
                                           19200,  31250,  38400,  57600,  74880,  115200,  230400,
                                           250000, 460800, 500000, 921600, 1000000, 2000000};
    // Comparing whole vectors checks the length as well as the order, so an added, dropped or
    // moved rate fails.
    EXPECT_EQ(std::vector<int32_t>(std::begin(kBaudRates), std::end(kBaudRates)), expected);
}

TEST(ConnectionControls, GetterGivesUnknownOutsideTheList) {
    const std::vector<std::string> ports = {"A (COM1)", "B (COM2)"};
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    PortGetterData data{&ports, &state};
    // With two ports the valid indexes are 0 and 1, so 2 is the first past the end, and -1 stands
    // for no selection.
    for (int index : {-1, 2, 100}) EXPECT_STREQ(portItemGetter(&data, index), "<Unknown>") << index;
}

TEST(ConnectionControls, PortChoiceIsLoggedOnceAfterAPress) {
    struct Case {
        bool armed;
        int32_t atOpen, selected;
        bool lastItemHovered;
        // An empty line means that nothing may be logged.
        const char* line;
    } cases[] = {
        {true, -1, 3, false, "COM Port3\n"},  // a new choice
        {true, -1, 3, true, ""},              // the entry under the mouse is still being drawn
        {false, -1, 3, false, ""},            // no press on the combo since the last line
        {true, 2, 2, false, ""},              // the same entry again
    };
    for (const Case& c : cases) {
        // Each case gets its own state, so an armed flag or selection can't carry over into the
        // next one.
        StandaloneState standalone;
        MonitorState& state = standalone.state;
        state.portComboArmed = c.armed;
        state.portAtOpen = c.atOpen;
        state.selectedPort = c.selected;
        ConsoleCapture console;
        notePortEntry(state, c.lastItemHovered);
        EXPECT_EQ(console.out(), c.line) << c.armed << c.atOpen << c.selected << c.lastItemHovered;
        // Silent cases stop here: the hovered one may still be armed, and a second call without
        // the hover could rightly log its choice.
        if (console.out().empty()) continue;
        notePortEntry(state, false);  // the line disarmed the log
        // The capture still holds the first line, so an unchanged text shows that the second call
        // added nothing.
        EXPECT_EQ(console.out(), c.line);
    }
}

TEST(ConnectionControls, APressArmsWithTheSelectionOfThatMoment) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    state.selectedPort = 1;
    armPortLog(state);
    EXPECT_TRUE(state.portComboArmed);
    // This is the value a later selection is compared with: selecting entry 1 again logs nothing.
    EXPECT_EQ(state.portAtOpen, 1);
}

TEST(ConnectionControls, LongPortListsScrollInTenRows) {
    EXPECT_EQ(portPopupRows(0), 0);
    // Ten is the last length that needs no row limit and still gives 0; the eleventh entry brings
    // the limit of ten rows.
    EXPECT_EQ(portPopupRows(10), 0);
    EXPECT_EQ(portPopupRows(11), 10);
}

// The line depends on the change from open to closed: a popup that was never open logs nothing,
// nor does a second closed frame. The rate changes while the popup is open, and the line carries
// the value held at closing.
TEST(ConnectionControls, BaudRateIsLoggedOnceWhenThePopupCloses) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    ConsoleCapture console;
    noteBaudPopup(state, false);
    noteBaudPopup(state, true);
    state.baudRate = 115200;
    noteBaudPopup(state, true);
    noteBaudPopup(state, false);
    noteBaudPopup(state, false);
    EXPECT_EQ(console.out(), "Baud: 115200\n");
}

}  // namespace
