// Unplugging and plugging back, against the scripted platform: the one line when the
// device goes, the silent wait that follows while frames go on, and the reconnect,
// configured as connect configures, when the same name opens again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connect_configuration.h"
#include "console_capture.h"
#include "serial/serial_platform_fake.h"
#include "serial/use_serial.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using test_support::ConsoleCapture;
using Ops = std::vector<PlatformOp>;
using Sleeps = std::vector<uint32_t>;

constexpr char kGoneLine[] = "useSerial:: Failed to clear comm error. Error code: 5\n";
// A frame every 100 ms, as the frame loop's wake-ups call the receive step.
constexpr uint64_t kFrameMs = 100;

// What the link's pauses drained, as the window's receive step would take it.
std::string drained;
void drainIntoString() {
    char buffer[256];
    useSerial::linkState.bytesRead = 0;
    while (useSerial().readData(buffer, sizeof buffer) && useSerial::linkState.bytesRead > 0) {
        drained.append(buffer, useSerial::linkState.bytesRead);
        useSerial::linkState.bytesRead = 0;
    }
}

class DeviceReturn : public ::testing::Test {
protected:
    void SetUp() override {
        useSerial::linkState = SerialLinkState{};
        drained.clear();
        fake.addDevice("COM3", "USB Serial Device (COM3)");
        fake.addDevice("COM4", "USB Serial Device (COM4)");
        ConsoleCapture quiet;
        useSerial().connect("COM3", 74880);
        ASSERT_TRUE(useSerial::linkState.connected);
    }
    void TearDown() override {
        useSerial::setPauseDrain(nullptr);
        useSerial::linkState = SerialLinkState{};
    }

    // The adapter is pulled out: the held port hangs up and the name opens no more.
    void unplug() {
        fake.failAlways(PlatformOp::CountWaitingBytes, FakeSerialPlatform::kDeviceGone);
        fake.removeDevice("COM3");
    }
    void plugBackIn() {
        fake.succeed(PlatformOp::CountWaitingBytes);
        fake.addDevice("COM3", "USB Serial Device (COM3)");
    }
    // The frame that notices the unplug; its line is checked by the test that cares.
    void noticeUnplug() {
        ConsoleCapture quiet;
        char buffer[8];
        ASSERT_FALSE(useSerial().readData(buffer, sizeof buffer));
        ASSERT_TRUE(useSerial::linkState.awaitingDevice);
    }
    // Frames for the given time; each must read nothing and succeed.
    void framesFor(uint64_t milliseconds) {
        char buffer[8] = "#######";
        for (uint64_t spent = 0; spent < milliseconds; spent += kFrameMs) {
            fake.advanceClock(kFrameMs);
            ASSERT_TRUE(useSerial().readData(buffer, sizeof buffer));
        }
        EXPECT_EQ(std::string(buffer), "#######");
    }
    Ops callsSince(size_t start) const {
        return Ops(fake.calls().begin() + static_cast<long>(start), fake.calls().end());
    }

    FakeSerialPlatform fake;
    serial::ScopedPlatform scoped{fake};
};

TEST_F(DeviceReturn, GoneWaitsSilentlyThenReconnectsAtTheChosenRateAndReadsAgain) {
    unplug();
    {
        ConsoleCapture console;
        char buffer[8] = "#######";
        EXPECT_FALSE(useSerial().readData(buffer, sizeof buffer));
        EXPECT_EQ(std::string(buffer), "#######");
        framesFor(2000);
        EXPECT_EQ(console.err(), kGoneLine) << "one line, then silence while frames go on";
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 500})) << "one pause, and none while waiting";
    EXPECT_TRUE(useSerial::linkState.connected);
    EXPECT_EQ(useSerial::linkState.portHandle, serial::kNoPort);
    EXPECT_FALSE(useSerial::hasOpenPort());
    EXPECT_EQ(fake.callCount(PlatformOp::CountWaitingBytes), 1u);
    EXPECT_EQ(fake.callCount(PlatformOp::Close), 2u) << "the probe of connect, then the dead port";
    EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), 2u + 4u) << "an attempt every 500 ms";
    EXPECT_FALSE(fake.isOpen("COM4")) << "another name is another port";

    plugBackIn();
    useSerial::setPauseDrain(drainIntoString);
    fake.queueInputDuringNextPause("booted\n");
    useSerial::linkState.bytesRead = 7;
    const size_t before = fake.calls().size();
    {
        ConsoleCapture console;
        framesFor(500);
        EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM3\n");
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_EQ(callsSince(before), (Ops{PlatformOp::OpenExclusive, PlatformOp::ReadLineSettings,
                                       PlatformOp::ApplyLineSettings, PlatformOp::ApplyTimeouts, PlatformOp::Purge,
                                       PlatformOp::CountWaitingBytes, PlatformOp::Read,
                                       PlatformOp::CountWaitingBytes}));
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 500, 1000})) << "connect's pause";
    EXPECT_EQ(drained, "booted\n") << "the pause drains the port";
    EXPECT_EQ(useSerial::linkState.bytesRead, 7u) << "the call that reconnected read nothing itself";
    EXPECT_TRUE(configuredAsConnectDoes(fake, 74880));
    EXPECT_TRUE(useSerial::hasOpenPort());
    EXPECT_FALSE(useSerial::linkState.awaitingDevice);
    EXPECT_EQ(useSerial::linkState.portName, "COM3");

    fake.queueInput("data again\n");
    char buffer[32];
    ASSERT_TRUE(useSerial().readData(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), "data again\n");
    ConsoleCapture console;
    useSerial().writeData("AT\r\n", 4);
    EXPECT_EQ(fake.written(), "AT\r\n");
    EXPECT_EQ(console.err(), "");
}

TEST_F(DeviceReturn, TheFirstAttemptComesHalfASecondAfterTheUnplug) {
    unplug();
    noticeUnplug();
    const size_t opens = fake.callCount(PlatformOp::OpenExclusive);
    plugBackIn();
    framesFor(400);
    EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), opens);
    EXPECT_FALSE(useSerial::hasOpenPort());
    ConsoleCapture quiet;
    framesFor(100);
    EXPECT_TRUE(useSerial::hasOpenPort());
}

TEST_F(DeviceReturn, ALineCommittedWhileWaitingFailsWithoutAPlatformCall) {
    unplug();
    noticeUnplug();
    const size_t before = fake.calls().size();
    ConsoleCapture console;
    useSerial().writeData("lost\n", 5);
    EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(callsSince(before), Ops{});
    EXPECT_EQ(fake.written(), "");
}

TEST_F(DeviceReturn, DisconnectEndsTheWait) {
    unplug();
    noticeUnplug();
    {
        ConsoleCapture console;
        useSerial().disconnect();
        EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM3\n");
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_FALSE(useSerial::linkState.connected);
    EXPECT_FALSE(useSerial::linkState.awaitingDevice);
    EXPECT_EQ(fake.sleeps().back(), 100u);

    plugBackIn();
    const size_t opens = fake.callCount(PlatformOp::OpenExclusive);
    framesFor(2000);
    EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), opens) << "no attempts after Disconnect";
    EXPECT_FALSE(fake.isOpen("COM3"));
    ConsoleCapture console;
    useSerial().disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Can't disconnect if not connected\n");
}

TEST_F(DeviceReturn, ConfigurationFailingOnReturnDisconnectsWithConnectsLine) {
    const struct {
        PlatformOp op;
        std::string line;
    } cases[] = {
        {PlatformOp::ReadLineSettings, "useSerial:: Failed to get serial port parameters for port COM3\n"},
        {PlatformOp::ApplyLineSettings, "useSerial:: Failed to set serial port parameters for port COM3\n"},
        {PlatformOp::ApplyTimeouts, "useSerial:: Failed to set serial port timeouts for port COM3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (!useSerial::linkState.connected) {
            ConsoleCapture quiet;
            useSerial().connect("COM3", 74880);
        }
        unplug();
        noticeUnplug();
        plugBackIn();
        fake.failNext(c.op, 22);
        {
            ConsoleCapture console;
            framesFor(500);
            EXPECT_EQ(console.err(), c.line);
            EXPECT_EQ(console.out(), "");
        }
        EXPECT_FALSE(useSerial::linkState.connected);
        EXPECT_FALSE(useSerial::linkState.awaitingDevice);
        EXPECT_EQ(useSerial::linkState.portHandle, serial::kNoPort);
        EXPECT_FALSE(fake.isOpen("COM3")) << "closed again";
        const size_t opens = fake.callCount(PlatformOp::OpenExclusive);
        framesFor(2000);
        EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), opens) << "no more attempts";
    }
}

TEST_F(DeviceReturn, AStatusFailureThatIsNotAnUnplugKeepsThePortAndRepeats) {
    constexpr uint32_t kInvalidArgument = 22;
    fake.failAlways(PlatformOp::CountWaitingBytes, kInvalidArgument);
    char buffer[8];
    {
        ConsoleCapture console;
        EXPECT_FALSE(useSerial().readData(buffer, sizeof buffer));
        EXPECT_FALSE(useSerial().readData(buffer, sizeof buffer));
        EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 22\n"
                                 "useSerial:: Failed to clear comm error. Error code: 22\n");
    }
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 500, 500}));
    EXPECT_TRUE(fake.isOpen("COM3"));
    EXPECT_TRUE(useSerial::hasOpenPort());
    EXPECT_FALSE(useSerial::linkState.awaitingDevice);

    fake.succeed(PlatformOp::CountWaitingBytes);
    fake.queueInput("ok\n");
    ASSERT_TRUE(useSerial().readData(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), "ok\n");
}

}  // namespace
