// Unplugging and plugging back on the Linux platform: a socat pty pair stands in for
// the adapter; stopping socat pulls it out, a new socat at the same link paths plugs
// it back in. The reader's pauses are the test's and short, so no attempt interval
// is waited out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "device_end.h"
#include "linux_link.h"
#include "serial/transports/serial_platform_linux.h"
#include "serial/link/use_serial.h"
#include "socat_pair.h"
#include "temp_dir.h"
#include "termios2_probe.h"

namespace {

using test_support::ConsoleCapture;
using test_support::DeviceEnd;
using test_support::SocatPair;
using test_support::waitForLink;

constexpr int kDataWaitMs = 3000;
constexpr int kChosenRate = 74880;

class PtyDeviceReturn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        plugIn();
    }

    serial::LinuxPlatformConfig config() {
        serial::LinuxPlatformConfig settings;
        settings.lockDirs = {dir.path()};
        settings.sleep = pauses.sleep();
        return settings;
    }
    // A new socat, its ends at the same link paths as every one before it.
    void plugIn() {
        pair.reset();
        pair = std::make_unique<SocatPair>(dir.path());
        ASSERT_TRUE(pair->ready()) << "socat did not start: " << pair->log();
    }

    test_support::TempDir dir;
    std::unique_ptr<SocatPair> pair;
    test_support::PauseRecorder pauses;
    test_support::ObservedLinuxPlatform platform{config()};
    useSerial link{platform};
};

TEST_F(PtyDeviceReturn, BackAtTheSameLinkItIsReconnectedAtTheRateChosenBeforeAndBytesFlowBothWays) {
    const std::string port = pair->portPath();
    {
        ConsoleCapture quiet;
        link.connect(port, kChosenRate);
        ASSERT_TRUE(link.snapshot().connected) << quiet.out() << quiet.err();
    }
    pauses.clear();
    {
        ConsoleCapture console;
        pair->unplug();
        ASSERT_TRUE(waitForLink(link, [](const LinkSnapshot& s) { return s.awaitingDevice; }));
        // Some attempts to open the name again, all in vain.
        const size_t attempts = pauses.readerPauses().size();
        ASSERT_TRUE(waitForLink(link, [&](const LinkSnapshot&) { return pauses.readerPauses().size() >= attempts + 5; }));
        EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 5\n");
        EXPECT_EQ(console.out(), "");
    }
    const LinkSnapshot waiting = link.snapshot();
    EXPECT_TRUE(waiting.connected);
    EXPECT_TRUE(waiting.awaitingDevice);
    EXPECT_EQ(waiting.port, serial::kNoPort);
    for (const uint32_t pause : pauses.readerPauses()) EXPECT_EQ(pause, 500u);

    {
        ConsoleCapture console;
        const size_t waitsBefore = platform.waitsBegun();
        plugIn();
        ASSERT_TRUE(waitForLink(link, [](const LinkSnapshot& s) { return s.port != serial::kNoPort; }));
        // Back in its wait on the new port, the reader has said all it had to say.
        ASSERT_TRUE(platform.waitUntilWaitsBegun(waitsBefore));
        EXPECT_EQ(console.err(), "useSerial:: Successfully connected to " + port + "\n");
        EXPECT_EQ(console.out(), "");
    }
    const LinkSnapshot back = link.snapshot();
    EXPECT_TRUE(back.connected);
    EXPECT_FALSE(back.awaitingDevice);
    EXPECT_EQ(back.portName, port);
    EXPECT_TRUE(pauses.windowSleeps().empty()) << "the window was not held up";
    const int fd = static_cast<int>(back.port);
    EXPECT_EQ(serial_test::lineRate(fd), static_cast<uint32_t>(kChosenRate));
    EXPECT_EQ(serial_test::rawLineFaults(fd), "");

    DeviceEnd device(pair->devicePath());
    ASSERT_TRUE(device.isOpen());
    const std::string fromDevice = "after the replug\n";
    ASSERT_TRUE(device.writeAll(fromDevice, kDataWaitMs));
    EXPECT_EQ(test_support::receiveFrom(link, fromDevice.size(), kDataWaitMs), fromDevice);
    ConsoleCapture console;
    link.writeData("ping\n", 5);
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(device.receive(5, kDataWaitMs), "ping\n");
}

}  // namespace
