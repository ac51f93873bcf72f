// The port named on the command line: which entry it names, and what start-up does
// with it once the first frame has listed the ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/window/start_port.h"
#include "headless_gui.h"

namespace {

using serial::PlatformOp;

// Checks how a port named at start-up is matched to a listed entry, then how it is opened. The two
// entry lists feed a table of lookups, where the result is an index into the list or -1. The
// StartPort tests run real frames against a fake platform: the first frame lists the ports and the
// second acts on the name in the shared state. What was printed, the link's snapshot and the
// platform's record of sleeps and opens then tell what happened.
const std::vector<std::string> kLinuxList = {
    "/dev/ttyS0 - 16550A UART (COM1)",
    "/dev/ttyUSB0 - FT232R USB UART (COM2)",
    "/dev/ttyUSB10 - CP2102 - rev 2 (COM12)",
};
const std::vector<std::string> kWindowsList = {"USB Serial Device (COM3)", "COMBO adapter (COM10)"};

struct EntryCase {
    const char* name;
    // Points at one of the tables above, so a case names its list without copying it.
    const std::vector<std::string>* list;
    std::string port;
    // Zero-based index into the list, or -1 when no entry goes by that name.
    int32_t entry;
};

class FindPortEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(FindPortEntry, ByNodeOrByComName) {
    EXPECT_EQ(findPortEntry(GetParam().port, *GetParam().list), GetParam().entry);
}

// The near misses matter most here. "/dev/ttyUSB1" is the start of the listed "/dev/ttyUSB10" and
// still has to give -1, as does "COM" against "COM1". Letter case is ignored for the alias, so
// "com2" finds entry 1, but a trailing blank is not trimmed and "COM3 " finds nothing.
INSTANTIATE_TEST_SUITE_P(Gui, FindPortEntry, testing::Values(
    EntryCase{"Node", &kLinuxList, "/dev/ttyUSB0", 1},
    EntryCase{"NodeWithDashInItsDescription", &kLinuxList, "/dev/ttyUSB10", 2},
    EntryCase{"NodeIsNoPrefix", &kLinuxList, "/dev/ttyUSB1", -1},
    EntryCase{"Alias", &kLinuxList, "COM12", 2},
    EntryCase{"AliasInAnyCase", &kLinuxList, "com2", 1},
    EntryCase{"AliasIsNoPrefix", &kLinuxList, "COM", -1},
    EntryCase{"DescriptionIsNoName", &kLinuxList, "16550A UART", -1},
    EntryCase{"WindowsName", &kWindowsList, "COM10", 1},
    EntryCase{"WindowsEntriesHaveNoNode", &kWindowsList, "USB Serial Device", -1},
    EntryCase{"Empty", &kLinuxList, "", -1},
    EntryCase{"TrailingBlank", &kWindowsList, "COM3 ", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The node ends at the first " - ": the second one in the ttyUSB10 entry belongs to the
// description. An entry without a node in front gives an empty string, not the description.
TEST(EntryNode, IsWhatTheEntryLeadsWith) {
    EXPECT_EQ(entryNode("/dev/ttyUSB10 - CP2102 - rev 2 (COM12)"), "/dev/ttyUSB10");
    EXPECT_EQ(entryNode("USB Serial Device (COM3)"), "");
    EXPECT_EQ(entryNode(""), "");
}

// Start-up through the window's first frames.
class StartPort : public FakeLinkTest {
protected:
    // Runs after the members below are built but before any frame, so the first listing already
    // holds this device, as entry 1.
    StartPort() { platform.addDevice("COM2", "/dev/ttyUSB0 - FT232R USB UART (COM2)"); }

    // The first frame lists; the listing's lines are left out of what is returned.
    std::string firstFrameOut() {
        gui.frame();
        std::string out = console.out();
        const std::string listed = "com_ports_list size: 2\n";
        const size_t end = out.find(listed);
        // Without the marker the whole output is returned, so the caller's comparison shows what
        // was printed. Adding the marker's 23 characters to npos would wrap round to 22 and cut at
        // a meaningless place.
        return end == std::string::npos ? out : out.substr(end + listed.size());
    }
    // The first two frames: the listing, then the connect.
    std::string startOut() {
        const std::string listing = firstFrameOut();
        EXPECT_FALSE(link.snapshot().connected) << "the first frame shows before any connect";
        EXPECT_EQ(platform.sleeps(), std::vector<uint32_t>{500}) << "only the listing's pause";
        // The capture keeps what it has already collected, so the length before the second frame
        // marks where that frame's own output starts.
        const size_t before = console.out().size();
        gui.frame();
        return listing + console.out().substr(before);
    }

    // The order of these members counts: the GUI takes the state, which takes the link of the base
    // class, and the capture is built last and so goes first.
    MonitorState state{link};
    HeadlessGui gui{state};
    test_support::ConsoleCapture console;
};

TEST_F(StartPort, ANamedPortIsChosenAtItsRateAndConnectedInTheFrameAfterTheListing) {
    state.startPort = "/dev/ttyUSB0";
    state.startBaud = 115200;
    EXPECT_EQ(startOut(), "COM Port1\nBaud: 115200\n");
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM2\n");
    EXPECT_EQ(state.selectedPort, 1);
    EXPECT_EQ(state.baudRate, 115200);
    EXPECT_EQ(link.snapshot().portName, "COM2");
    EXPECT_EQ(platform.appliedLineSettings().baudRate, 115200u);
    EXPECT_EQ(platform.sleeps(), (std::vector<uint32_t>{500, 1000})) << "the listing's pause, then connect's";
    settle();
    // Counted after the link has settled, so that later frames are compared with the finished
    // connect.
    const size_t opens = platform.callCount(PlatformOp::OpenExclusive);
    gui.frames(2);
    EXPECT_EQ(platform.callCount(PlatformOp::OpenExclusive), opens) << "done once";
}

// The first frame is built again when its followed history grew past its scroll: that
// second build is still the first frame, which must show before the connect's pause.
TEST_F(StartPort, TheSecondBuildOfTheFirstFrameDoesNotConnect) {
    state.startPort = "COM1";
    gui.frame();
    state.secondBuild = true;
    gui.frame();
    EXPECT_FALSE(link.snapshot().connected);
    // The request has outlived the second build, so the next ordinary frame carries it out.
    state.secondBuild = false;
    gui.frame();
    EXPECT_TRUE(link.snapshot().connected);
}

TEST_F(StartPort, TheRateTheBoxShowsAlreadyIsNotChosenAgain) {
    state.startPort = "COM1";
    // No "Baud:" line is printed because startBaud was left alone; the port still opens at the
    // 9600 the box shows.
    EXPECT_EQ(startOut(), "COM Port0\n");
    EXPECT_TRUE(link.snapshot().connected);
    EXPECT_EQ(platform.appliedLineSettings().baudRate, 9600u);
}

TEST_F(StartPort, APortNotPresentIsWaitedForWithOneLine) {
    state.startPort = "/dev/ttyACM0";
    state.startBaud = 57600;
    EXPECT_EQ(startOut(), "useSerial:: Waiting for /dev/ttyACM0 to be plugged in\n");
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(state.selectedPort, -1);
    EXPECT_EQ(state.baudRate, 57600);
    // While waiting, connected and awaitingDevice are both true, so connected alone does not mean
    // that a port is open.
    const LinkSnapshot waiting = link.snapshot();
    EXPECT_TRUE(waiting.connected);
    EXPECT_TRUE(waiting.awaitingDevice);
    EXPECT_EQ(waiting.portName, "/dev/ttyACM0");
    EXPECT_EQ(portBoxFallback(state), "/dev/ttyACM0") << "the box shows what is waited for";
    settle();
}

// The udev race: the port is listed (its sysfs entry is there) before its node opens.
TEST_F(StartPort, AListedPortWhoseNodeIsNotThereYetIsWaitedForAndConnectedOnceItOpens) {
    state.startPort = "COM2";
    gui.frame();
    // Set between the frames so that it hits the connect's open in the second one. It fails one
    // open, which leaves the later retry free to succeed.
    platform.failNext(PlatformOp::OpenExclusive, serial::FakeSerialPlatform::kNoSuchDevice);
    gui.frame();
    EXPECT_EQ(console.out().substr(console.out().find("COM Port")),
              "COM Port1\nuseSerial:: Waiting for COM2 to be plugged in\n");
    EXPECT_TRUE(link.snapshot().awaitingDevice);
    settle();
    // The retry follows the fake clock, so no real time passes before the port is opened again.
    platform.advanceClock(500);
    settle();
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM2\n");
    EXPECT_FALSE(link.snapshot().awaitingDevice);
    EXPECT_TRUE(platform.isOpen("COM2"));
}

TEST_F(StartPort, APresentPortTheListDoesNotHoldIsConnectedAndShownInTheBox) {
    platform.addDevice("/dev/serial/by-id/usb-board", "");  // openable, never listed
    state.startPort = "/dev/serial/by-id/usb-board";
    // The returned text is not needed here, but the checks inside on the order of listing and
    // connecting still run.
    startOut();
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to /dev/serial/by-id/usb-board\n");
    EXPECT_EQ(console.out().find("Waiting"), std::string::npos) << console.out();
    EXPECT_FALSE(link.snapshot().awaitingDevice);
    EXPECT_EQ(state.selectedPort, -1);
    EXPECT_EQ(portBoxFallback(state), "/dev/serial/by-id/usb-board");
    gui.frame();
    const std::string drawn = gui.glyphsDrawnBy(gui.monitorWindow());
    // The drawn text has no blanks and runs from one widget into the next: the label, the name cut
    // after "usb-b", then the rate's 9600.
    EXPECT_NE(drawn.find("COMPort/dev/serial/by-id/usb-b9600"), std::string::npos) << "in the box, clipped before its arrow: " << drawn;
}

TEST_F(StartPort, APresentPortThatCannotBeOpenedIsToldAndNotWaitedFor) {
    platform.setErrorText(25, "Inappropriate ioctl for device");
    // The error code decides the outcome: kNoSuchDevice above leads to waiting, while 25 is
    // reported and ends the attempt.
    platform.failAlways(PlatformOp::OpenExclusive, 25);
    state.startPort = "/dev/null";
    startOut();
    EXPECT_NE(console.out().find("userSerial::Failed to open serial port with error code 25: "
                                 "Inappropriate ioctl for device\n"),
              std::string::npos)
        << console.out();
    EXPECT_EQ(console.out().find("Waiting"), std::string::npos);
    EXPECT_FALSE(link.snapshot().connected);
    EXPECT_EQ(portBoxFallback(state), "");
}

TEST_F(StartPort, TheBoxShowsTheConnectedPortAfterARefreshClearedTheChoice) {
    state.startPort = "COM2";
    startOut();
    state.selectedPort = -1;
    // The link knows the port as COM2, yet the box gets the full text of its list entry.
    EXPECT_EQ(portBoxFallback(state), "/dev/ttyUSB0 - FT232R USB UART (COM2)");
    // Entry 0 is not the connected port, and the fallback is empty all the same: a choice in the
    // list goes before the link's port.
    state.selectedPort = 0;
    EXPECT_EQ(portBoxFallback(state), "") << "a chosen entry shows as it is";
}

TEST_F(StartPort, WithoutOneTheFirstFramesOnlyList) {
    EXPECT_EQ(startOut(), "");
    EXPECT_FALSE(link.snapshot().connected);
    EXPECT_EQ(platform.callCount(PlatformOp::OpenExclusive), 0u);
    EXPECT_EQ(portBoxFallback(state), "");
}

}  // namespace
