// The port list: what a refresh logs and keeps, and the rule that turns an entry back
// into the device name that connect opens.
#include <gtest/gtest.h>

#include "console_capture.h"
#include "serial/ports/port_list.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using test_support::ConsoleCapture;
using Names = std::vector<std::string>;

// Each test starts from values a refresh has to replace: a list entry that matches no fake device,
// a selected index of 2 and a raised pending flag. A refresh that did nothing would therefore fail
// the checks for an empty list, for -1 and for false. The list itself is a global outside the
// fixture, while the selection and the flag are the fixture's own and are changed through the
// call.
class PortListTest : public ::testing::Test {
protected:
    void SetUp() override { com_ports_list = {"stale entry (COM99)"}; }
    // The list outlives the fixture, so entries left here would be seen by whichever test runs
    // next.
    void TearDown() override { com_ports_list.clear(); }
    void refresh() { refreshPortList(link, selectedPort, refreshPending); }

    FakeSerialPlatform fake;
    // Declared after the fake it refers to, so it is built later and destroyed first.
    useSerial link{fake};
    int32_t selectedPort = 2;
    bool refreshPending = true;
};

TEST_F(PortListTest, KeepsNamesWithComInOrderAndLogsEveryDevice) {
    // The prefix is 20 characters, so the whole name has 320, well past the 259 that are kept.
    const std::string longName = "Long adapter (COM5) " + std::string(300, 'x');
    fake.addDevice("COM3", "USB Serial Device (COM3)");
    fake.addDevice("LPT1", "Printer Port (LPT1)");
    // A device without a name costs one error line with its code, 13, and the devices after it are
    // still listed.
    fake.addUnnamedDevice(13);
    // The search for COM minds case: this entry is logged as not serial, while its capitalised
    // twin on the next line is kept.
    fake.addDevice("com1", "communications port (com1)");
    fake.addDevice("COM1", "Communications Port (COM1)");
    fake.addDevice("COM5", longName);
    // The length is given because a plain literal would end at the NUL. The 15 characters are 10
    // of name, the NUL and 4 of tail; only the 10 reach the list.
    fake.addDevice("COM6", std::string("Cut (COM6)\0tail", 15));
    // Another device with the friendly name of the first: duplicates are not merged, which makes
    // the final size 5.
    fake.addDevice("COM3b", "USB Serial Device (COM3)");

    ConsoleCapture console;
    refresh();
    // What remains is the 20-character prefix and 239 of the 300 x's.
    const std::string cut = longName.substr(0, 259);
    const Names expected = {"USB Serial Device (COM3)", "Communications Port (COM1)", cut, "Cut (COM6)",
                            "USB Serial Device (COM3)"};
    EXPECT_EQ(com_ports_list, expected);
    // The output has two passes: a verdict for each named device in the order of enumeration, then
    // the finished list and its size.
    EXPECT_EQ(console.out(),
              "Adding device with friendly name: USB Serial Device (COM3)\n"
              "Device with friendly name: Printer Port (LPT1) is not a serial device\n"
              "Device with friendly name: communications port (com1) is not a serial device\n"
              "Adding device with friendly name: Communications Port (COM1)\n"
              "Adding device with friendly name: " + cut + "\n"
              "Adding device with friendly name: Cut (COM6)\n"
              "Adding device with friendly name: USB Serial Device (COM3)\n"
              "Available port: USB Serial Device (COM3)\n"
              "Available port: Communications Port (COM1)\n"
              "Available port: " + cut + "\n"
              "Available port: Cut (COM6)\n"
              "Available port: USB Serial Device (COM3)\n"
              "com_ports_list size: 5\n");
    EXPECT_EQ(console.err(), "Failed to get friendly name: 13\n");
    // An index into the old list could point at a different entry in the new one, so the selection
    // is dropped.
    EXPECT_EQ(selectedPort, -1);
    EXPECT_FALSE(refreshPending);
}

TEST_F(PortListTest, NoDevicesGiveAnEmptyListAndItsSize) {
    ConsoleCapture console;
    refresh();
    EXPECT_TRUE(com_ports_list.empty());
    EXPECT_EQ(console.out(), "com_ports_list size: 0\n");
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(selectedPort, -1);
    EXPECT_FALSE(refreshPending);
}

TEST_F(PortListTest, FailedListingEmptiesTheListAndStillClearsTheSelection) {
    fake.addDevice("COM3", "USB Serial Device (COM3)");
    // A device is present, so the empty list below can only come from the failed enumeration.
    fake.failNext(PlatformOp::Enumerate, 2);
    ConsoleCapture console;
    refresh();
    EXPECT_TRUE(com_ports_list.empty());
    EXPECT_EQ(console.err(), "Failed to get device info set: 2\n");
    // A failed listing stops short of the size line, which an empty but successful one does print.
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(selectedPort, -1);
    EXPECT_FALSE(refreshPending);
}

TEST_F(PortListTest, RefreshLeavesAnOpenPortAlone) {
    fake.addDevice("COM3", "USB Serial Device (COM3)");
    {
        // Takes the messages of connect, and ends with its block before the capture that covers
        // the refreshes begins.
        ConsoleCapture quiet;
        link.connect("COM3", 9600);
    }
    const LinkSnapshot before = link.snapshot();
    ConsoleCapture console;
    refresh();
    // The second call shows that the list is rebuilt, not appended to: one device still gives one
    // entry.
    refresh();
    EXPECT_EQ(com_ports_list, Names{"USB Serial Device (COM3)"});
    EXPECT_TRUE(before.connected);
    EXPECT_EQ(link.snapshot(), before);
    EXPECT_TRUE(fake.isOpen("COM3"));
}

TEST(PortNameFromEntry, TakesTheClosingGroupElseTheTextFromTheLastCom) {
    // A closing "(COM…)" group wins, so "COMBO adapter (COM7)" gives COM7 and not the COM of
    // COMBO. Without such a group at the very end, everything from the last COM onwards is taken,
    // brackets included: "Adapter (COM4) spare" gives "COM4) spare".
    const struct {
        std::string entry;
        std::string name;
    } cases[] = {
        {"USB Serial Device (COM3)", "COM3"},
        {"COMBO adapter (COM7)", "COM7"},
        {"Communications Port (COM1)", "COM1"},
        {"(COM12)", "COM12"},
        {"/dev/ttyUSB0 - FT232R USB UART (COM3)", "COM3"},
        {"Legacy port COM", "COM"},
        {"Adapter (COM4) spare", "COM4) spare"},
        {"Adapter (rev COM2)", "COM2)"},
        {"Printer Port (LPT1)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portNameFromEntry(0, {c.entry}), c.name) << c.entry;
    }
}

TEST(PortLabel, PutsTheNameThatConnectOpensFirst) {
    // Only the last group moves to the front, so "(v2)" stays in the description. With nothing but
    // blanks before the group, the name stands alone without a dash. An entry that already starts
    // with a device path, or has no closing COM group, comes back unchanged.
    const struct {
        std::string entry;
        std::string label;
    } cases[] = {
        {"USB Serial Device (COM3)", "COM3 - USB Serial Device"},
        {"USB-Serielles Ger\xc3\xa4t (COM1)", "COM1 - USB-Serielles Ger\xc3\xa4t"},
        {"COMBO adapter (v2) (COM7)", "COM7 - COMBO adapter (v2)"},
        {"(COM12)", "COM12"},
        {"  (COM12)", "COM12"},
        {"/dev/ttyUSB0 - FT232R USB UART (COM3)", "/dev/ttyUSB0 - FT232R USB UART (COM3)"},
        {"Adapter (COM4) spare", "Adapter (COM4) spare"},
        {"Legacy port COM", "Legacy port COM"},
        {"Printer Port (LPT1)", "Printer Port (LPT1)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portLabel(c.entry), c.label) << c.entry;
    }
}

TEST(PortNameFromEntry, IndexOutsideTheListGivesEmptyText) {
    const Names list = {"USB Serial Device (COM3)", "Communications Port (COM1)"};
    EXPECT_EQ(portNameFromEntry(-1, list), "");
    // With two entries the last valid index is 1, so 2 is the first one past the end.
    EXPECT_EQ(portNameFromEntry(2, list), "");
    EXPECT_EQ(portNameFromEntry(1, list), "COM1");
    EXPECT_EQ(portNameFromEntry(0, {}), "");
}

}  // namespace
