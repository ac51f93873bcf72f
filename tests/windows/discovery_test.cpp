// Discovery through SetupAPI's real calls, over Ports devices that the test
// registers itself: what is listed, what is left out and why, in listing order.
#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"
#include "ports_registry.h"
#include "serial/transports/serial_platform_windows.h"
#include "serial/link/use_serial.h"

namespace {

using test_support::ConsoleCapture;

class WindowsDiscoveryTest : public ::testing::Test {
protected:
    // Ports left by an earlier run would appear in the lists, so a failed removal ends the test
    // before its body runs.
    void SetUp() override { ASSERT_TRUE(test_ports::removeAllPorts(code)) << code; }
    void TearDown() override { test_ports::removeAllPorts(code); }

    // Registers in the order given, which is the order the tests expect in the listing.
    void registerPorts(std::initializer_list<std::string> names) {
        for (const auto& name : names) ASSERT_TRUE(test_ports::registerPort(name, code)) << name << ": " << code;
    }

    uint32_t code = 0;
    // Declared before link, which is built on it, and therefore destroyed after it.
    serial::WindowsSerialPlatform platform;
    useSerial link{platform};
};

TEST_F(WindowsDiscoveryTest, NoPortsDeviceListsNothing) {
    ConsoleCapture console;
    EXPECT_TRUE(link.listPorts().empty());
    EXPECT_EQ(console.out(), "com_ports_list size: 0\n");
    EXPECT_EQ(console.err(), "");
}

TEST_F(WindowsDiscoveryTest, ListsTheSystemsFriendlyNamesThatHoldACom) {
    // 300 letters and the 8 characters of " (COM40)" make 308. The name does hold a COM, so its
    // length alone keeps it off the list.
    const std::string tooLong = std::string(300, 'L') + " (COM40)";
    registerPorts({"USB Serial Device (COM3)", "Printer Port (LPT1)", "", "Communications Port (COM12)", tooLong});

    std::vector<serial::EnumeratedDevice> devices;
    uint32_t code = 0;
    ASSERT_TRUE(platform.enumerate(devices, code)) << code;
    // The platform reports all five devices, with or without a name; choosing those with a COM is
    // left to listPorts.
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_FALSE(devices[2].hasFriendlyName);
    EXPECT_FALSE(devices[4].hasFriendlyName) << "a name longer than the buffer is not read";
    // The codes are taken from the system instead of being written here, and compared below with
    // the numbers that listPorts prints.
    const uint32_t noName = devices[2].errorCode;
    const uint32_t tooBig = devices[4].errorCode;
    EXPECT_NE(noName, 0u);
    EXPECT_NE(tooBig, 0u);

    ConsoleCapture console;
    const std::vector<std::string> ports = link.listPorts();
    EXPECT_EQ(ports, (std::vector<std::string>{"USB Serial Device (COM3)", "Communications Port (COM12)"}));
    EXPECT_EQ(console.out(),
              "Adding device with friendly name: USB Serial Device (COM3)\n"
              "Device with friendly name: Printer Port (LPT1) is not a serial device\n"
              "Adding device with friendly name: Communications Port (COM12)\n"
              "Available port: USB Serial Device (COM3)\n"
              "Available port: Communications Port (COM12)\n"
              "com_ports_list size: 2\n");
    // Captured apart from standard output, so the test fixes the order of these two lines but not
    // their place among the others.
    EXPECT_EQ(console.err(), "Failed to get friendly name: " + std::to_string(noName) +
                                 "\nFailed to get friendly name: " + std::to_string(tooBig) + "\n");
}

TEST_F(WindowsDiscoveryTest, LocalisedNamesArriveAsUtf8AndDriversControlCharactersAsBlanks) {
    const std::string german = "USB-Serielles Ger\xc3\xa4t (COM1)";
    const std::string russian = "\xd0\x9f\xd0\xbe\xd1\x80\xd1\x82 USB (COM5)";
    // Blanks at both ends go, and a run of blanks and control characters becomes one blank: CR, LF
    // and ESC before "]0;title" leave one, as do BEL and two blanks after it.
    registerPorts({german, " Bad\tname\r\n\x1b]0;title\x07  here (COM2) ", russian});
    const std::string cleaned = "Bad name ]0;title here (COM2)";

    ConsoleCapture console;
    // The COM numbers are 1, 2 and 5, but it is the cleaned name that is returned as well as
    // printed.
    EXPECT_EQ(link.listPorts(), (std::vector<std::string>{german, cleaned, russian}));
    EXPECT_EQ(console.out(),
              "Adding device with friendly name: " + german + "\n"
              "Adding device with friendly name: " + cleaned + "\n"
              "Adding device with friendly name: " + russian + "\n"
              "Available port: " + german + "\n"
              "Available port: " + cleaned + "\n"
              "Available port: " + russian + "\n"
              "com_ports_list size: 3\n");
}

TEST_F(WindowsDiscoveryTest, ANameOfTheWholeBufferIsKept) {
    // 252 letters and the 7 characters of "(COM77)" make 259, which is 260 with a terminating
    // null.
    const std::string longest = std::string(259 - 7, 'N') + "(COM77)";
    registerPorts({longest});
    ConsoleCapture console;
    EXPECT_EQ(link.listPorts(), (std::vector<std::string>{longest}));
}

}  // namespace
