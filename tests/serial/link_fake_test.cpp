// The link's logic against the scripted platform: every outcome's console line, the
// state it leaves, the pauses it asks for, and what its reader hands to the window.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "connect_configuration.h"
#include "console_capture.h"
#include "fake_link.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using test_support::ConsoleCapture;
using test_support::takeAll;
using Ops = std::vector<PlatformOp>;
using Sleeps = std::vector<uint32_t>;

// Each test gets its own platform with two free devices and a link over it. The link's reader
// works on a thread of its own, so tests let it come to rest with waitUntilReaderParked before
// they count its calls or compare what it did, and they move the fake clock when it has a pause to
// get through.
class FakeLinkTest : public ::testing::Test {
protected:
    FakeLinkTest() {
        fake.addDevice("COM3", "USB Serial Device (COM3)");
        fake.addDevice("COM4", "USB Serial Device (COM4)");
    }

    // The qualified call is needed: inside the class the plain name finds this member, which takes
    // no link.
    void connectQuietly(const std::string& name) { test_support::connectQuietly(link, name); }
    std::string received() { return takeAll(fake, link); }

    // Members are destroyed in reverse order, so the link ends before the platform it refers to.
    // Swapped, the link's destructor would close its port on a platform that is already gone.
    FakeSerialPlatform fake;
    useSerial link{fake};
};

// One way for connect to fail. Both streams are compared as whole texts, so an extra line, or a
// line that moves from one stream to the other, fails the case.
struct ConnectFailure {
    const char* what;
    std::string name;
    // Runs once the device and the error texts are set up and before connect, so a failure armed
    // here hits connect's own calls.
    std::function<void(FakeSerialPlatform&)> script;
    std::string out;
    std::string err;
};

TEST(FakeLinkConnect, EachFailureLogsItsLineAndLeavesTheDeviceFree) {
    // connect opens the port twice: first a probe that is closed again, then the open that lasts.
    // failNext with code 16 therefore hits the probe and gives the "already in use" line, while
    // failNth with 2 and 16 lets the probe pass and fails the second open, which gives the
    // system's reason instead.
    const std::vector<ConnectFailure> cases = {
        {"no such device: the system's reason, not \"in use\"", "COM9", [](FakeSerialPlatform&) {},
         "userSerial::Failed to open serial port with error code 2: No such file or directory\n"
         "userSerial::Failed to create handle to serial port: 2\n",
         ""},
        {"held by another program", "COM3", [](FakeSerialPlatform& f) { f.failNext(PlatformOp::OpenExclusive, 16); },
         "", "useSerial:: Selected COM port is already in use\n"},
        {"not allowed to open: the system's reason and what to do",
         "COM3",
         [](FakeSerialPlatform& f) {
             f.failNext(PlatformOp::OpenExclusive, 13);
             // The hint line takes its group from here. The next case arms the same code 13
             // without a group and expects the reason alone.
             f.setPermittedGroup("dialout");
         },
         "userSerial::Failed to open serial port with error code 13: Permission denied\n"
         "userSerial::COM3 may be opened by members of the group dialout: add your user to it "
         "(sudo adduser $USER dialout), then log out and in again\n",
         ""},
        {"not allowed to open, the group unknown: the system's reason alone", "COM3",
         [](FakeSerialPlatform& f) { f.failNext(PlatformOp::OpenExclusive, 13); },
         "userSerial::Failed to open serial port with error code 13: Permission denied\n", ""},
        {"open fails", "COM3", [](FakeSerialPlatform& f) { f.failNth(PlatformOp::OpenExclusive, 2, 16); },
         "userSerial::Failed to open serial port with error code 16: Device or resource busy\n", ""},
        {"open fails, file not found",
         "COM3", [](FakeSerialPlatform& f) { f.failNth(PlatformOp::OpenExclusive, 2, 2); },
         "userSerial::Failed to open serial port with error code 2: No such file or directory\n"
         "userSerial::Failed to create handle to serial port: 2\n",
         ""},
        {"open fails with a code without text",
         "COM3", [](FakeSerialPlatform& f) { f.failNth(PlatformOp::OpenExclusive, 2, 4242); },
         "userSerial::Failed to open serial port with error code 4242: Unknown error 4242\n", ""},
        {"settings unreadable", "COM3", [](FakeSerialPlatform& f) { f.failNext(PlatformOp::ReadLineSettings, 5); }, "",
         "useSerial:: Failed to get serial port parameters for port COM3\n"},
        {"settings refused", "COM3", [](FakeSerialPlatform& f) { f.failNext(PlatformOp::ApplyLineSettings, 22); }, "",
         "useSerial:: Failed to set serial port parameters for port COM3\n"},
        {"time-outs refused", "COM3", [](FakeSerialPlatform& f) { f.failNext(PlatformOp::ApplyTimeouts, 22); }, "",
         "useSerial:: Failed to set serial port timeouts for port COM3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh platform and link per case, so that a failure armed for one case cannot reach
        // the next.
        FakeSerialPlatform platform;
        useSerial link(platform);
        platform.addDevice("COM3", "USB Serial Device (COM3)");
        // Codes 2, 13 and 16 get a text here. 4242 gets none, which is why its case expects
        // "Unknown error 4242".
        platform.setErrorText(2, "No such file or directory");
        platform.setErrorText(16, "Device or resource busy");
        platform.setErrorText(13, "Permission denied");
        c.script(platform);
        {
            ConsoleCapture console;
            link.connect(c.name, 9600);
            EXPECT_EQ(console.out(), c.out);
            EXPECT_EQ(console.err(), c.err);
        }
        EXPECT_FALSE(link.snapshot().connected);
        EXPECT_EQ(link.snapshot().port, serial::kNoPort);
        // The one-second pause belongs to a successful connect; a failed one returns without it.
        EXPECT_TRUE(platform.sleeps().empty());
        // Refused settings or time-outs come after the port was opened, so connect has to close it
        // again on those paths. The probe below would otherwise find the port taken by the link
        // itself.
        EXPECT_FALSE(platform.isOpen("COM3"));
        ConsoleCapture quiet;
        EXPECT_TRUE(link.isPortAvailable("COM3"));
    }
}

TEST_F(FakeLinkTest, SuccessfulConnectConfiguresPurgesStartsReadingAndPausesOneSecond) {
    // "stale" is waiting before the port is opened and falls to the purge, while "hello" arrives
    // in the pause, when the reader must already be running. Purging after the reader's start
    // could lose real input.
    fake.queueInput("stale");
    fake.queueInputDuringNextPause("hello");
    {
        ConsoleCapture console;
        link.connect("COM3", 74880);
        // Success is told on the error stream, and the output stream stays empty.
        EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM3\n");
        EXPECT_EQ(console.out(), "");
    }
    const LinkSnapshot state = link.snapshot();
    EXPECT_TRUE(state.connected);
    EXPECT_NE(state.port, serial::kNoPort);
    EXPECT_EQ(state.portName, "COM3");
    EXPECT_TRUE(fake.isOpen("COM3"));
    // With braces this is a list holding the one value 1000, not a thousand zeros.
    EXPECT_EQ(fake.sleeps(), Sleeps{1000});
    const Ops calls = fake.calls();
    // The running reader adds calls of its own after connect's seven, so there may be more, and
    // just the first seven are compared. The assert keeps calls.begin() + 7 within the vector.
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(Ops(calls.begin(), calls.begin() + 7),
              (Ops{PlatformOp::OpenExclusive, PlatformOp::Close, PlatformOp::OpenExclusive,
                   PlatformOp::ReadLineSettings, PlatformOp::ApplyLineSettings, PlatformOp::ApplyTimeouts,
                   PlatformOp::Purge}));
    EXPECT_TRUE(configuredAsConnectDoes(fake, 74880));
    // What came before the purge is gone; what came during the pause was read meanwhile.
    EXPECT_EQ(received(), "hello");
}

TEST_F(FakeLinkTest, ConnectToTheOpenPortIsRefusedAndChangesNothing) {
    connectQuietly("COM3");
    const LinkSnapshot before = link.snapshot();
    ConsoleCapture console;
    // The rate differs from the first connect's, and the snapshot must still come out equal to the
    // one taken before.
    link.connect("COM3", 115200);
    EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(link.snapshot(), before);
    EXPECT_TRUE(fake.isOpen("COM3"));
}

TEST_F(FakeLinkTest, ConnectToASecondFreePortOnlyProbesIt) {
    connectQuietly("COM3");
    const LinkSnapshot before = link.snapshot();
    // The reader has to be at rest before the calls are counted, or its own calls could land among
    // those compared below.
    ASSERT_TRUE(fake.waitUntilReaderParked());
    const size_t callsBefore = fake.calls().size();
    {
        ConsoleCapture console;
        link.connect("COM4", 9600);
        EXPECT_EQ(console.out(), "");
        EXPECT_EQ(console.err(), "");
    }
    // The probe's open and close are the whole visit to COM4: no settings, no purge and no second
    // open while the link holds COM3.
    EXPECT_EQ(fake.callsSince(callsBefore), (Ops{PlatformOp::OpenExclusive, PlatformOp::Close}));
    EXPECT_FALSE(fake.isOpen("COM4"));
    EXPECT_TRUE(fake.isOpen("COM3"));
    EXPECT_EQ(link.snapshot(), before);

    // The link still belongs to COM3 after the probe, so this closes COM3 and names it.
    ConsoleCapture console;
    link.disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM3\n");
    EXPECT_FALSE(fake.isOpen("COM3"));
}

TEST_F(FakeLinkTest, DisconnectWithoutAPortPausesThenSaysSo) {
    ConsoleCapture console;
    link.disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Can't disconnect if not connected\n");
    EXPECT_EQ(console.err(), "");
    // The 100 ms pause comes before the link looks whether it has a port, so it is asked for even
    // here.
    EXPECT_EQ(fake.sleeps(), Sleeps{100});
    EXPECT_EQ(fake.calls(), Ops{}) << "no port, nothing to purge";
    EXPECT_EQ(link.snapshot(), LinkSnapshot());
}

TEST_F(FakeLinkTest, DisconnectReadsDuringItsPauseThenStopsTheReaderAndCloses) {
    connectQuietly("COM3");
    // These bytes arrive in disconnect's own pause. They are kept because the reader is stopped
    // after that pause and not before it.
    fake.queueInputDuringNextPause("late");
    {
        ConsoleCapture console;
        link.disconnect();
        EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM3\n");
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_EQ(link.snapshot(), LinkSnapshot());
    EXPECT_FALSE(fake.isOpen("COM3"));
    // 1000 is connect's pause and 100 is disconnect's.
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 100}));
    EXPECT_EQ(fake.calls().back(), PlatformOp::Close);
    // Received bytes outlive the connection: they can still be taken once the port is closed.
    ReceivedBytes taken;
    link.takeReceived(taken);
    ASSERT_EQ(taken.chunks.size(), 1u);
    EXPECT_EQ(taken.chunks[0].bytes, "late");

    // With the reader gone, nothing reads any more.
    fake.queueInput("unread");
    ConsoleCapture console;
    link.disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Can't disconnect if not connected\n");
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 100, 100}));
    // The same object is used again and still holds "late", so an empty result also shows that
    // taking replaces the old contents instead of adding to them.
    link.takeReceived(taken);
    EXPECT_TRUE(taken.chunks.empty());
}

TEST_F(FakeLinkTest, FailedCloseLeavesTheLinkClosedSoItCanConnectAgain) {
    connectQuietly("COM3");
    // The failure is armed after connecting, because connect's probe makes a Close call too and
    // would use it up.
    fake.failNext(PlatformOp::Close, 9);
    {
        ConsoleCapture console;
        link.disconnect();
        EXPECT_EQ(console.out(), "Error closing serial port: 9\n");
        EXPECT_EQ(console.err(), "");
    }
    // A failed close still resets the link to its starting state. If it kept the port, the connect
    // below would be refused as already in use.
    EXPECT_EQ(link.snapshot(), LinkSnapshot());

    ConsoleCapture console;
    link.connect("COM3", 9600);
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM3\n");
    EXPECT_TRUE(link.snapshot().connected);
}

TEST_F(FakeLinkTest, WithNoPortOpenNothingIsReadOrWritten) {
    fake.queueInput("hello");
    ConsoleCapture console;
    link.writeData("hi", 2);
    ReceivedBytes taken;
    link.takeReceived(taken);
    EXPECT_TRUE(taken.chunks.empty());
    // Without a port the write ends before it reaches the platform, and it does so without a line.
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(FakeLinkTest, TheReaderHandsOverEveryByteExactlyWithItsArrivalTime) {
    connectQuietly("COM3");
    const auto before = std::chrono::system_clock::now();
    // The length is given because a plain literal would end at the NUL after "a". The seven bytes
    // are a, NUL, b, CR, LF, c and 0xff, so text handling anywhere on the way would show.
    const std::string bytes("a\0b\r\nc\xff", 7);
    fake.queueInput(bytes);
    // Once the reader is parked it has handed over what it read, so a single take must bring
    // everything.
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ReceivedBytes taken;
    link.takeReceived(taken);
    ASSERT_EQ(taken.chunks.size(), 1u);
    EXPECT_EQ(taken.chunks[0].bytes, bytes);
    EXPECT_GE(taken.chunks[0].arrived, before);
    EXPECT_LE(taken.chunks[0].arrived, std::chrono::system_clock::now());
    EXPECT_EQ(taken.dropped, 0u);
}

TEST_F(FakeLinkTest, OneReadTakesAWholeBurst) {
    connectQuietly("COM3");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // Counted with the reader at rest, so the one further read below can only be the burst's.
    const size_t readsBefore = fake.callCount(PlatformOp::Read);
    const std::string burst(200000, 'x');
    fake.queueInput(burst);
    EXPECT_EQ(received(), burst);
    EXPECT_EQ(fake.callCount(PlatformOp::Read), readsBefore + 1);
}

TEST_F(FakeLinkTest, FailedStatusQueryLogsPausesAndThenReadsOn) {
    connectQuietly("COM3");
    // The reader asks how many bytes wait before it reads. With that query failing it must not
    // read, so "abc" stays queued in the platform.
    fake.failNext(PlatformOp::CountWaitingBytes, 22);
    {
        ConsoleCapture console;
        fake.queueInput("abc");
        ASSERT_TRUE(fake.waitUntilReaderParked());
        EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 22\n");
        EXPECT_EQ(console.out(), "");
    }
    // 1000 comes from connect and 500 from the reader after the failed query. The reader counts as
    // parked during this pause too, and goes on once the clock has moved.
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 500}));
    EXPECT_EQ(fake.callCount(PlatformOp::Read), 0u);
    // A single failed query is not taken for a lost device.
    EXPECT_TRUE(link.snapshot().connected);
    fake.advanceClock(500);
    EXPECT_EQ(received(), "abc");
}

TEST_F(FakeLinkTest, FailedReadLogsWithoutTheLongPause) {
    connectQuietly("COM3");
    fake.failNext(PlatformOp::Read, 995);
    {
        ConsoleCapture console;
        fake.queueInput("abc");
        ASSERT_TRUE(fake.waitUntilReaderParked());
        EXPECT_EQ(console.err(), "useSerialData:: Failed to read from serial port. Error code: 995\n");
        EXPECT_EQ(console.out(), "");
    }
    // Only the short rest that keeps a failing port from spinning the reader.
    const Sleeps sleeps = fake.sleeps();
    ASSERT_EQ(sleeps.size(), 2u);
    // The exact length is left open; what matters is that it is well below the 500 ms after a
    // failed status query.
    EXPECT_LT(sleeps[1], 100u);
    // The bytes were not lost with the failed read: after the rest, the next one fetches them.
    fake.advanceClock(sleeps[1]);
    EXPECT_EQ(received(), "abc");
}

TEST_F(FakeLinkTest, AWakeWithNothingWaitingRestsBeforeWaitingAgain) {
    connectQuietly("COM3");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // Makes the wait return with code 0 while no input is queued, so the reader wakes for nothing.
    // Without a rest, a port that kept doing this would have the reader spinning.
    fake.failNext(PlatformOp::WaitForInput, 0);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // Connect's pause and the reader's rest.
    EXPECT_EQ(fake.sleeps().size(), 2u);
    EXPECT_EQ(fake.callCount(PlatformOp::Read), 0u);
}

TEST_F(FakeLinkTest, WhileNothingShowsThemTheReaderLetsBytesGatherAfterEachRead) {
    link.setGatherTime(std::chrono::milliseconds(8));
    connectQuietly("COM3");
    fake.queueInput("first");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // The 8 ms rest follows the first read, so the first bytes after a quiet time are not delayed.
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 8}));
    fake.queueInput(" second");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // " second" is already waiting, but the reader sleeps out its 8 ms first, so the count stays
    // at one read.
    EXPECT_EQ(fake.callCount(PlatformOp::Read), 1u) << "not before the time is up";
    fake.advanceClock(8);
    EXPECT_EQ(received(), "first second");
    EXPECT_EQ(fake.callCount(PlatformOp::Read), 2u);
}

TEST_F(FakeLinkTest, WriteSendsTheBytesAndAFailureIsLoggedWithoutACode) {
    connectQuietly("COM3");
    {
        ConsoleCapture console;
        link.writeData("AT\r\n", 4);
        // An empty write still goes to the platform, which is why two writes are counted below.
        link.writeData("", 0);
        EXPECT_EQ(console.out() + console.err(), "");
    }
    EXPECT_EQ(fake.written(), "AT\r\n");
    EXPECT_EQ(fake.callCount(PlatformOp::Write), 2u);

    fake.failNext(PlatformOp::Write, 110);
    ConsoleCapture console;
    link.writeData("lost", 4);
    EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(fake.written(), "AT\r\n");
    // The failed write reached the platform and is not tried again: two calls before, three now.
    EXPECT_EQ(fake.callCount(PlatformOp::Write), 3u);
}

TEST_F(FakeLinkTest, EndingTheLinkStopsTheReaderAndClosesWithoutALine) {
    {
        FakeSerialPlatform platform;
        platform.addDevice("COM3", "USB Serial Device (COM3)");
        ConsoleCapture console;
        {
            // The link has the innermost scope, so its destructor runs while the platform and the
            // capture are still there to show what it did.
            useSerial owned(platform);
            owned.connect("COM3", 9600);
            // Drops connect's success line, so whatever is found afterwards comes from the
            // destructor.
            console.clear();
        }
        EXPECT_FALSE(platform.isOpen("COM3"));
        EXPECT_EQ(console.out() + console.err(), "");
    }
}

TEST(LinkHandover, PastTheBoundTheOldestBytesAreDroppedCountedAndToldOnce) {
    LinkHandover handover;
    int wakes = 0;
    // An interval of zero takes the time limit out of play; wakes are then held back just by the
    // window not having taken yet.
    handover.setWake([&] { ++wakes; }, std::chrono::milliseconds(0));
    const auto now = std::chrono::system_clock::now();
    // Four bytes below the limit plus nine more is five too many, so five of the oldest 'a' bytes
    // go and the queue ends exactly full.
    handover.give(std::string(LinkHandover::kQueueLimit - 4, 'a'), now);
    handover.give("bcdefghij", now);
    EXPECT_EQ(wakes, 1);  // one wake-up until the window takes
    // The capture starts after both gives, so the line it sees is written by take and not by the
    // thread that hands bytes over.
    ConsoleCapture console;
    ReceivedBytes taken;
    handover.take(taken);
    EXPECT_EQ(taken.dropped, 5u);
    EXPECT_EQ(taken.size(), LinkHandover::kQueueLimit);
    EXPECT_EQ(taken.chunks.back().bytes, "bcdefghij");
    EXPECT_EQ(console.err(), "useSerial:: Dropped 5 received bytes: the window did not take them in time\n");
    handover.give("k", now);
    EXPECT_EQ(wakes, 2);
    handover.take(taken);
    EXPECT_EQ(taken.dropped, 0u);
    // The capture gathers everything since it began, so the unchanged text means the second take
    // logged nothing.
    EXPECT_EQ(console.err(), "useSerial:: Dropped 5 received bytes: the window did not take them in time\n");
}

TEST(LinkHandover, AStreamWakesTheWindowAtMostOnceAnIntervalAndNothingIsLeftUnannounced) {
    LinkHandover handover;
    int wakes = 0;
    handover.setWake([&] { ++wakes; }, std::chrono::milliseconds(30));
    const auto now = std::chrono::system_clock::now();
    ReceivedBytes taken;
    handover.give("a", now);
    EXPECT_EQ(wakes, 1) << "bytes after a quiet spell wake at once";
    EXPECT_EQ(handover.msUntilDue(), serial::kWaitForever) << "nothing held while the window is woken";
    // Taking ends the wait for the window, but the 30 ms since the last wake still have to pass
    // before the next one.
    handover.take(taken);
    handover.give("b", now);
    handover.give("c", now);
    EXPECT_EQ(wakes, 1) << "held back: the last wake was too recent";
    const uint32_t due = handover.msUntilDue();
    EXPECT_LE(due, 31u);
    handover.due();
    EXPECT_EQ(wakes, 1) << "not before its time";
    // The handover goes by real time here, so the test really sleeps, one millisecond past what
    // was asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(due + 1));
    handover.due();
    EXPECT_EQ(wakes, 2);
    // One wake covers both held bytes, "b" and "c".
    handover.take(taken);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(handover.msUntilDue(), serial::kWaitForever);
}

}  // namespace
