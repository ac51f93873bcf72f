// The window's remembered choices: the port chosen last, chosen again at start, and each
// port's rate, following the port chosen in the box.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/views/full_history.h"
#include "gui/window/capture_controls.h"
#include "gui/window/line_controls.h"
#include "gui/window/remembered_choices.h"
#include "gui/window/remembered_line.h"
#include "headless_gui.h"
#include "serial/ports/port_list.h"

namespace {

using serial::PlatformOp;

class RememberedChoices : public FakeLinkTest {
protected:
    // Joins the base fixture's COM1, so the listing has two ports: index 0 is COM1 and index 1 is
    // COM2. firstFrameOut looks for that count of 2 in the output.
    RememberedChoices() { platform.addDevice("COM2", "/dev/ttyUSB0 - FT232R USB UART (COM2)"); }

    // The lines of the first frame after the listing's, and of the next, in which a port
    // from the command line connects.
    std::string firstFrameOut() {
        gui.frames(2);
        const std::string out = console.out();
        const std::string listed = "com_ports_list size: 2\n";
        // If the listing line is missing, the whole output is returned, so the failed comparison
        // shows what was printed. The console is cleared first so that the next call sees new
        // output alone.
        const size_t end = out.find(listed);
        console.clear();
        return end == std::string::npos ? out : out.substr(end + listed.size());
    }

    // Needs a frame to have filled com_ports_list already. The first click opens the box, the
    // second picks the entry, and two more frames let the choice take effect.
    void choosePort(int index) {
        gui.click(gui.monitorId("COM Port"));
        gui.click(gui.comboEntryId(index, portLabel(com_ports_list[static_cast<size_t>(index)]).c_str()));
        gui.frames(2);
    }

    void chooseRate(const char* rate) {
        gui.click(gui.monitorId("BAUD Rate"));
        gui.click(gui.popupEntryId(rate));
        gui.frames(2);
    }

    MonitorState state{link};
    HeadlessGui gui{state};
    // Declared last, so the capture starts once the window exists and ends before it is torn down.
    test_support::ConsoleCapture console;
};

TEST_F(RememberedChoices, TheLastPortIsChosenAtStartAtItsRateAndNotConnected) {
    // The rate is printed just where the remembered port has one that replaces the 9600 in the
    // box, as /dev/ttyUSB0 does with 115200. COM1 has none, so its cases print the port alone.
    const struct {
        const char* what;
        std::string lastPort;
        std::string startPort;
        int32_t chosen;
        std::string out;
    } cases[] = {
        {"by its node", "/dev/ttyUSB0", "", 1, "COM Port1\nBaud: 115200\n"},
        {"by its COM name, no rate", "COM1", "", 0, "COM Port0\n"},
        {"not listed", "/dev/ttyACM3", "", -1, ""},
        {"none", "", "", -1, ""},
        {"the command line's port wins", "/dev/ttyUSB0", "COM1", 0, "COM Port0\n"},
    };
    for (const auto& c : cases) {
        // The cases share one window, so each asks for a new listing and sets its inputs again.
        // The chosen port is not reset: expecting -1 right after a case that chose 0 also checks
        // that the earlier choice is not carried over.
        state.refreshPending = true;
        state.baudRate = 9600;
        state.lastPort = c.lastPort;
        state.portRates = {{"/dev/ttyUSB0", 115200}};
        state.startPort = c.startPort;
        state.startBaud = 9600;
        EXPECT_EQ(firstFrameOut(), c.out) << c.what;
        EXPECT_EQ(state.selectedPort, c.chosen) << c.what;
        EXPECT_EQ(link.snapshot().connected, !c.startPort.empty()) << c.what << ": only the command line connects";
        // Leaves the link closed for the next case, whose connected check would otherwise see this
        // one's port.
        link.disconnect();
    }
}

TEST_F(RememberedChoices, EachPortShowsTheRateItWasUsedAtLast) {
    state.portRates = {{"/dev/ttyUSB0", 115200}};
    gui.frames(2);
    choosePort(1);
    EXPECT_EQ(state.baudRate, 115200);
    EXPECT_EQ(state.lastPort, "/dev/ttyUSB0") << "remembered by its node, not the run's own alias";
    console.clear();
    choosePort(0);
    EXPECT_EQ(state.baudRate, 115200) << "a port with no rate of its own keeps the box's";
    EXPECT_EQ(state.lastPort, "COM1");
    EXPECT_EQ(console.out(), "COM Port0\n");
    // Sets a rate while COM1 is chosen, so the switch to COM2 and back must bring 115200 and then
    // 300: each port keeps its own.
    chooseRate("300");
    choosePort(1);
    EXPECT_EQ(state.baudRate, 115200);
    choosePort(0);
    EXPECT_EQ(state.baudRate, 300);
    chooseRate("9600");
    gui.click(gui.monitorId("Connect"));
    // Choosing 9600 replaces COM1's 300 instead of adding an entry, and the port is keyed by its
    // COM name because it has no node.
    const std::map<std::string, int32_t> rates = {{"/dev/ttyUSB0", 115200}, {"COM1", 9600}};
    EXPECT_EQ(state.portRates, rates);
    settle();
}

TEST_F(RememberedChoices, WhatTheWindowHoldsIsReadBackOverWhatOnlyTheFileHas) {
    settings::Settings file;
    file.baudRate = 57600;
    file.hexView = true;
    file.recalledLines = {"one", "two"};
    file.port = "COM1";
    file.portRates = {{"COM1", 57600}};
    file.fullHistory = true;
    file.networkPorts = {"socket://host:2000"};
    file.line.dataBits = 7;
    file.line.stopBits = settings::StopBits::Two;
    // As start-up gives them: the line settings to the link, DTR and RTS as asked for.
    link.setFraming(linkFraming(file.line));
    setFullHistory(state.fullHistory, file.fullHistory);
    state.fullHistory.text.colours = file.colours;
    applyRemembered(state, file);
    // Starts as a copy of the file, so fields that takeRemembered does not write keep the file's
    // values. Equality then means that whatever it does write came through the window's state
    // unchanged.
    settings::Settings read = file;
    takeRemembered(state, read);
    EXPECT_TRUE(read == file);

    state.eolIndex = 2;
    state.showTimestamps = true;
    state.recall.remember("three");
    toggleDtr(state);
    chooseLineSetting(state, LineSetting::Parity, serial::kParityEven);
    chooseLineSetting(state, LineSetting::FlowControl, serial::kFlowHardware);
    takeRemembered(state, read);
    EXPECT_EQ(read.eolIndex, 2);
    EXPECT_TRUE(read.timestamps);
    EXPECT_FALSE(read.dtr);
    EXPECT_TRUE(read.rts);
    EXPECT_EQ(read.recalledLines, (std::vector<std::string>{"one", "two", "three"}));
    // Mixes both sources: 7 data bits and two stop bits come from the file, even parity and
    // hardware flow control from the choices just made.
    const settings::LineSettings line{7, settings::Parity::Even, settings::StopBits::Two, settings::Flow::Hard};
    EXPECT_TRUE(read.line == line);
    EXPECT_TRUE(read.fullHistory);

    // Both were true in the previous read, so this shows that a switched-off choice overwrites the
    // old value.
    setFullHistory(state.fullHistory, false);
    state.fullHistory.text.colours = false;
    takeRemembered(state, read);
    EXPECT_FALSE(read.fullHistory);
    EXPECT_FALSE(read.colours);
}

// The ticks show what the port has; the file keeps what the user chose, which the next
// run asks for again.
TEST_F(RememberedChoices, AModemLineThePortRefusesIsRememberedAsChosen) {
    connectLink();
    platform.failAlways(PlatformOp::SetModemLines, 25);
    // The platform refuses the change, so the link still reports RTS as on while the remembered
    // choice is off. The two values differ from here on, and reading the choice back from the link
    // would lose it.
    toggleRts(state);
    EXPECT_TRUE(link.rts()) << "refused: the port's line as it was";
    settings::Settings read;
    takeRemembered(state, read);
    EXPECT_TRUE(read.dtr);
    EXPECT_FALSE(read.rts);
    toggleDtr(state);
    takeRemembered(state, read);
    EXPECT_FALSE(read.dtr);
    EXPECT_FALSE(read.rts) << "the other line's choice is left alone";
}

// A line setting the port refuses leaves the line, and so the file, as they were.
TEST_F(RememberedChoices, ALineSettingThePortRefusesIsNotRemembered) {
    connectLink();
    platform.failAlways(PlatformOp::ApplyLineSettings, 22);
    chooseLineSetting(state, LineSetting::DataBits, 5);
    settings::Settings read;
    takeRemembered(state, read);
    // Unlike a refused modem line, the refused 5 is not kept: what is remembered here follows the
    // line in force, still 8 data bits.
    EXPECT_EQ(read.line.dataBits, 8);
}

}  // namespace
