// Unplugging and plugging back on the Linux platform: a socat pty pair stands in for
// the adapter; stopping socat pulls it out, a new socat at the same link paths plugs
// it back in. The link's clock is the test's, so no attempt interval is waited out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "device_end.h"
#include "serial/serial_platform_fake.h"
#include "serial/serial_platform_linux.h"
#include "serial/use_serial.h"
#include "socat_pair.h"
#include "temp_dir.h"
#include "termios2_probe.h"

namespace {

using test_support::ConsoleCapture;
using test_support::DeviceEnd;
using test_support::SocatPair;
using Sleeps = std::vector<uint32_t>;

constexpr int kDataWaitMs = 3000;
constexpr uint64_t kFrameMs = 100;
constexpr int kChosenRate = 74880;

// The system's platform with a clock that only moves when the test, or an injected
// sleep, moves it.
class SteppedClockPlatform : public serial::LinuxSerialPlatform {
public:
    explicit SteppedClockPlatform(serial::LinuxPlatformConfig config) : LinuxSerialPlatform(std::move(config)) {}
    uint64_t nowMs() override { return clockMs; }
    uint64_t clockMs = 0;
};

class PtyDeviceReturn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        plugIn();
        useSerial::linkState = SerialLinkState{};
    }
    void TearDown() override {
        if (useSerial::linkState.connected) {
            ConsoleCapture quiet;
            useSerial().disconnect();
        }
        useSerial::linkState = SerialLinkState{};
    }

    serial::LinuxPlatformConfig config() {
        serial::LinuxPlatformConfig settings;
        settings.lockDirs = {dir.path()};
        settings.sleep = [this](uint32_t ms) {
            sleeps.push_back(ms);
            platform.clockMs += ms;
        };
        return settings;
    }
    // A new socat, its ends at the same link paths as every one before it.
    void plugIn() {
        pair.reset();
        pair = std::make_unique<SocatPair>(dir.path());
        ASSERT_TRUE(pair->ready()) << "socat did not start: " << pair->log();
    }
    // Frames until the link holds a port again, at most for the given time.
    void framesUntilOpen(uint64_t milliseconds) {
        char buffer[256];
        for (uint64_t spent = 0; spent < milliseconds && !useSerial::hasOpenPort(); spent += kFrameMs) {
            platform.clockMs += kFrameMs;
            ASSERT_TRUE(useSerial().readData(buffer, sizeof buffer));
        }
    }
    std::string readFor(size_t count) {
        std::string received;
        char buffer[256];
        for (int tries = 0; received.size() < count && tries < kDataWaitMs; ++tries) {
            useSerial::linkState.bytesRead = 0;
            if (!useSerial().readData(buffer, sizeof buffer)) break;
            received.append(buffer, useSerial::linkState.bytesRead);
            if (useSerial::linkState.bytesRead == 0) useSerial().waitForInput(1);
        }
        return received;
    }

    test_support::TempDir dir;
    std::unique_ptr<SocatPair> pair;
    std::vector<uint32_t> sleeps;
    SteppedClockPlatform platform{config()};
    serial::ScopedPlatform scoped{platform};
};

TEST_F(PtyDeviceReturn, BackAtTheSameLinkItIsReconnectedAtTheRateChosenBeforeAndBytesFlowBothWays) {
    const std::string port = pair->portPath();
    {
        ConsoleCapture quiet;
        useSerial().connect(port, kChosenRate);
        ASSERT_TRUE(useSerial::linkState.connected) << quiet.out() << quiet.err();
    }
    pair->unplug();
    sleeps.clear();
    {
        ConsoleCapture console;
        char buffer[256];
        EXPECT_FALSE(useSerial().readData(buffer, sizeof buffer));
        framesUntilOpen(2000);
        EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 5\n");
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_EQ(sleeps, Sleeps{500});
    EXPECT_TRUE(useSerial::linkState.connected);
    EXPECT_TRUE(useSerial::linkState.awaitingDevice);
    EXPECT_FALSE(useSerial::hasOpenPort());

    plugIn();
    {
        ConsoleCapture console;
        framesUntilOpen(1000);
        EXPECT_EQ(console.err(), "useSerial:: Successfully connected to " + port + "\n");
        EXPECT_EQ(console.out(), "");
    }
    ASSERT_TRUE(useSerial::hasOpenPort());
    EXPECT_EQ(sleeps, (Sleeps{500, 1000}));
    const int fd = static_cast<int>(useSerial::linkState.portHandle);
    EXPECT_EQ(serial_test::lineRate(fd), static_cast<uint32_t>(kChosenRate));
    EXPECT_EQ(serial_test::rawLineFaults(fd), "");

    DeviceEnd device(pair->devicePath());
    ASSERT_TRUE(device.isOpen());
    const std::string fromDevice = "after the replug\n";
    ASSERT_TRUE(device.writeAll(fromDevice, kDataWaitMs));
    EXPECT_EQ(readFor(fromDevice.size()), fromDevice);
    ConsoleCapture console;
    useSerial().writeData("ping\n", 5);
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(device.receive(5, kDataWaitMs), "ping\n");
}

}  // namespace
