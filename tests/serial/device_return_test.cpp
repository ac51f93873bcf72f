// Unplugging and plugging back, against the scripted platform: the one line when the
// device goes, the silent wait that follows, with an attempt to open the same name
// every 500 ms made by the reader on its own, and the reconnect, configured as
// connect configures, when the name opens again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connect_configuration.h"
#include "console_capture.h"
#include "fake_link.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using test_support::ConsoleCapture;
using Ops = std::vector<PlatformOp>;
using Sleeps = std::vector<uint32_t>;

// The 5 is the code that kDeviceGone reports; a failure with another code, such as 22 further
// below, does not start the wait.
constexpr char kGoneLine[] = "useSerial:: Failed to clear comm error. Error code: 5\n";

// The reader works on its own while the test moves a scripted clock. Each step therefore has two
// halves: change the platform or advance the clock, then wait until the reader is parked. Looking
// at calls, console or snapshot before that would race with the reader.
class DeviceReturn : public ::testing::Test {
protected:
    // COM4 is there to show that a device under another name is not taken for the lost one.
    // Waiting for the reader at the end gives each test the same starting point for its call
    // counts.
    void SetUp() override {
        fake.addDevice("COM3", "USB Serial Device (COM3)");
        fake.addDevice("COM4", "USB Serial Device (COM4)");
        test_support::connectQuietly(link, "COM3", 74880);
        ASSERT_TRUE(fake.waitUntilReaderParked());
    }

    // The adapter is pulled out: the held port hangs up and the name opens no more.
    void unplug() {
        // Both steps are needed: the failing status call tells the reader that its open port is
        // dead, and removing the device makes the attempts to open it again fail.
        fake.failAlways(PlatformOp::CountWaitingBytes, FakeSerialPlatform::kDeviceGone);
        fake.removeDevice("COM3");
    }
    void plugBackIn() {
        // The status call must work again before the name can be opened, or the new port would be
        // taken for dead at once.
        fake.succeed(PlatformOp::CountWaitingBytes);
        fake.addDevice("COM3", "USB Serial Device (COM3)");
    }
    // The reader sees the hang-up, writes its line, pauses and starts waiting.
    void noticeUnplug() {
        // Keeps the expected error line out of the test output and out of captures made later.
        ConsoleCapture quiet;
        unplug();
        ASSERT_TRUE(fake.waitUntilReaderParked());
        // Gets the reader past its 500 ms pause after the error, so a test that calls this starts
        // with the wait already under way.
        passTime(500);
        ASSERT_TRUE(link.snapshot().awaitingDevice);
    }
    // Time passes for the reader, which does what is due and rests again.
    void passTime(uint64_t milliseconds) {
        // Steps of 100 ms let the reader act at each moment something is due; one large jump could
        // merge several attempts. A time that is not a multiple of 100 is rounded up. A failed
        // assertion leaves only this helper, and the test goes on.
        for (uint64_t spent = 0; spent < milliseconds; spent += 100) {
            fake.advanceClock(100);
            ASSERT_TRUE(fake.waitUntilReaderParked());
        }
    }
    std::string received() { return test_support::takeAll(fake, link); }

    // Declared before link, so it exists when link is built on it and is destroyed after it.
    FakeSerialPlatform fake;
    useSerial link{fake};
};

TEST_F(DeviceReturn, GoneWaitsSilentlyThenReconnectsAtTheChosenRateAndReadsAgain) {
    {
        ConsoleCapture console;
        unplug();
        ASSERT_TRUE(fake.waitUntilReaderParked());
        passTime(2500);
        EXPECT_EQ(console.err(), kGoneLine) << "one line, then silence while time passes";
        EXPECT_EQ(console.out(), "");
    }
    const LinkSnapshot waiting = link.snapshot();
    // While waiting, the link still counts as connected although it holds no port. Code that needs
    // an open port has to look at port or awaitingDevice.
    EXPECT_TRUE(waiting.connected);
    EXPECT_TRUE(waiting.awaitingDevice);
    EXPECT_EQ(waiting.port, serial::kNoPort);
    // The dead port is asked once and then closed; no further status calls are made during the
    // wait.
    EXPECT_EQ(fake.callCount(PlatformOp::CountWaitingBytes), 1u);
    EXPECT_EQ(fake.callCount(PlatformOp::Close), 2u) << "the probe of connect, then the dead port";
    // Connect opens twice, once to probe. Of the 2500 ms the first 500 are the pause after the
    // error, so the attempts fall at 1000, 1500, 2000 and 2500 ms.
    EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), 2u + 4u) << "an attempt every 500 ms";
    EXPECT_FALSE(fake.isOpen("COM4")) << "another name is another port";

    plugBackIn();
    // Input that is there before the port is configured must be dropped by the purge, which is why
    // only "data again" is received below.
    fake.queueInput("stale");
    const size_t before = fake.calls().size();
    {
        ConsoleCapture console;
        passTime(500);
        EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM3\n");
        EXPECT_EQ(console.out(), "");
    }
    // One open and no probe this time. The purge comes last, after the settings and time-outs have
    // been applied.
    EXPECT_EQ(fake.callsSince(before), (Ops{PlatformOp::OpenExclusive, PlatformOp::ReadLineSettings,
                                            PlatformOp::ApplyLineSettings, PlatformOp::ApplyTimeouts,
                                            PlatformOp::Purge}));
    EXPECT_TRUE(configuredAsConnectDoes(fake, 74880));
    const LinkSnapshot back = link.snapshot();
    EXPECT_TRUE(back.connected);
    EXPECT_FALSE(back.awaitingDevice);
    EXPECT_NE(back.port, serial::kNoPort);
    EXPECT_EQ(back.portName, "COM3");

    fake.queueInput("data again\n");
    EXPECT_EQ(received(), "data again\n");
    ConsoleCapture console;
    // The write must go to the newly opened port, not to the handle that was closed.
    link.writeData("AT\r\n", 4);
    EXPECT_EQ(fake.written(), "AT\r\n");
    EXPECT_EQ(console.err(), "");
}

TEST_F(DeviceReturn, ARateChosenWhileWaitingIsTheOneTheReturnOpensWith) {
    noticeUnplug();
    // With no port open the rate can only be remembered. It replaces the 74880 given to connect
    // and is applied when the device returns.
    link.setBaudRate(115200);
    EXPECT_EQ(link.lineSettings().baudRate, 0u) << "no port open";
    plugBackIn();
    {
        ConsoleCapture quiet;
        passTime(500);
    }
    ASSERT_FALSE(link.snapshot().awaitingDevice);
    EXPECT_TRUE(configuredAsConnectDoes(fake, 115200));
    EXPECT_EQ(link.lineSettings().baudRate, 115200u);
}

// noticeUnplug has already used up the pause after the error. From there, 400 ms bring no attempt
// although the device is back, and the next 100 ms bring the one that opens it.
TEST_F(DeviceReturn, TheFirstAttemptComesHalfASecondAfterTheUnplug) {
    noticeUnplug();
    const size_t opens = fake.callCount(PlatformOp::OpenExclusive);
    plugBackIn();
    passTime(400);
    EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), opens);
    EXPECT_EQ(link.snapshot().port, serial::kNoPort);
    ConsoleCapture quiet;
    passTime(100);
    EXPECT_NE(link.snapshot().port, serial::kNoPort);
}

// The write is refused before it reaches the platform, and the text is not kept for later: nothing
// is written.
TEST_F(DeviceReturn, ALineCommittedWhileWaitingFailsWithoutAPlatformCall) {
    noticeUnplug();
    const size_t before = fake.calls().size();
    ConsoleCapture console;
    link.writeData("lost\n", 5);
    EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(fake.callsSince(before), Ops{});
    EXPECT_EQ(fake.written(), "");
}

TEST_F(DeviceReturn, DisconnectEndsTheWait) {
    noticeUnplug();
    {
        ConsoleCapture console;
        link.disconnect();
        EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM3\n");
        EXPECT_EQ(console.err(), "");
    }
    // Equal to a fresh snapshot, so the port name and the waiting state are cleared along with the
    // connection.
    EXPECT_EQ(link.snapshot(), LinkSnapshot());
    EXPECT_EQ(fake.sleeps().back(), 100u);

    plugBackIn();
    const size_t opens = fake.callCount(PlatformOp::OpenExclusive);
    // Long enough for four attempts if a reader were still waiting, and the device is there to be
    // opened.
    fake.advanceClock(2000);
    // The reader has ended, so it never parks; the short limit keeps the test from waiting on it.
    EXPECT_FALSE(fake.waitUntilReaderParked(50)) << "no reader any more";
    EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), opens) << "no attempts after Disconnect";
    EXPECT_FALSE(fake.isOpen("COM3"));
    ConsoleCapture console;
    link.disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Can't disconnect if not connected\n");
}

// The device opens, but one configuration step fails. The link then gives up instead of trying
// again: it prints the line for that step, closes the port and ends the reader.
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
        // The first case uses the connection from SetUp. Each case ends disconnected with the
        // device plugged in, so the next one has to connect again.
        if (!link.snapshot().connected) {
            test_support::connectQuietly(link, "COM3", 74880);
            ASSERT_TRUE(fake.waitUntilReaderParked());
        }
        noticeUnplug();
        plugBackIn();
        // Fails a single call, so the connect that prepares the next case is not affected.
        fake.failNext(c.op, 22);
        {
            ConsoleCapture console;
            // The clock is moved directly because passTime requires the reader to park afterwards,
            // and here it ends.
            fake.advanceClock(500);
            // The reader ends: it has no port left to wait on.
            EXPECT_FALSE(fake.waitUntilReaderParked(200));
            EXPECT_EQ(console.err(), c.line);
            EXPECT_EQ(console.out(), "");
        }
        EXPECT_EQ(link.snapshot(), LinkSnapshot());
        EXPECT_FALSE(fake.isOpen("COM3")) << "closed again";
        const size_t opens = fake.callCount(PlatformOp::OpenExclusive);
        fake.advanceClock(2000);
        EXPECT_FALSE(fake.waitUntilReaderParked(50));
        EXPECT_EQ(fake.callCount(PlatformOp::OpenExclusive), opens) << "no more attempts";
    }
}

// Only a device that is gone makes the link let go of its port. With another error the reader
// keeps it, pauses 500 ms and asks again, printing the line each time.
TEST_F(DeviceReturn, AStatusFailureThatIsNotAnUnplugKeepsThePortAndRepeats) {
    constexpr uint32_t kInvalidArgument = 22;
    {
        ConsoleCapture console;
        fake.failAlways(PlatformOp::CountWaitingBytes, kInvalidArgument);
        fake.queueInput("ok\n");
        ASSERT_TRUE(fake.waitUntilReaderParked());
        fake.advanceClock(500);
        ASSERT_TRUE(fake.waitUntilReaderParked());
        EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 22\n"
                                 "useSerial:: Failed to clear comm error. Error code: 22\n");
    }
    // The two 500 ms pauses match the two error lines.
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 500, 500}));
    EXPECT_TRUE(fake.isOpen("COM3"));
    EXPECT_FALSE(link.snapshot().awaitingDevice);

    fake.succeed(PlatformOp::CountWaitingBytes);
    fake.advanceClock(500);
    // The port was never closed or purged, so the input queued during the failures is still
    // delivered.
    EXPECT_EQ(received(), "ok\n");
}

}  // namespace

namespace {

// The same wait as after an unplug, entered without ever having had the port: the link counts as
// connected from the start, and the rate given here is applied once the name opens.
TEST(ConnectWhenPresent, APortNotThereYetIsWaitedForAndConnectedOnceItOpens) {
    serial::FakeSerialPlatform fake;
    useSerial link(fake);
    ConsoleCapture console;
    link.connectWhenPresent("COM7", 115200);
    EXPECT_EQ(console.out(), "useSerial:: Waiting for COM7 to be plugged in\n");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    EXPECT_TRUE(link.snapshot().connected);
    EXPECT_TRUE(link.snapshot().awaitingDevice);
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // The first look happens in the call itself; the second comes when 500 ms have passed.
    EXPECT_EQ(fake.callCount(serial::PlatformOp::OpenExclusive), 2u) << "the first look, then one try";
    fake.addDevice("COM7", "Late board (COM7)");
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM7\n");
    EXPECT_TRUE(configuredAsConnectDoes(fake, 115200));
    fake.queueInput("hello");
    EXPECT_EQ(test_support::takeAll(fake, link), "hello");
}

TEST(ConnectWhenPresent, ANameWithControlsOrInvalidUtf8StaysOneConsoleLine) {
    serial::FakeSerialPlatform fake;
    useSerial link(fake);
    ConsoleCapture console;
    link.connectWhenPresent("/dev/tty\nUSB\x1b[2J\xff", 9600);
    // In the printed name the newline and the escape byte each become a space and the invalid byte
    // 0xff a question mark, so the name can neither break the line nor send a terminal sequence.
    EXPECT_EQ(console.out(), "useSerial:: Waiting for /dev/tty USB [2J? to be plugged in\n");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // The device carries the raw name, so it is found only if the link opens that and not the
    // printed form.
    fake.addDevice("/dev/tty\nUSB\x1b[2J\xff", "Late board (COM7)");
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to /dev/tty USB [2J?\n");
    EXPECT_EQ(link.snapshot().portName, "/dev/tty\nUSB\x1b[2J\xff") << "opened by the name as given";
    link.disconnect();
    // Searched for rather than compared, because this capture still holds the waiting line from
    // above.
    EXPECT_NE(console.out().find("useSerial:: Successfully disconnected from /dev/tty USB [2J?\n"), std::string::npos);
}

}  // namespace
