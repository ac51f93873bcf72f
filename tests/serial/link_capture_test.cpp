// What the link hands over of the bytes its reader takes (with their arrival times and
// the link's events among them) and what it logs, and the modem lines it sets, against
// the scripted platform.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"
#include "temp_dir.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using test_support::ConsoleCapture;
using Lines = std::vector<FakeSerialPlatform::ModemLines>;

// A fixed time that the link gets as its clock, so that arrival and event times can be compared
// exactly.
const serial::ArrivalTime kArrival = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));

std::string fileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Gives each test a link on a scripted platform that already has COM3. The platform is declared
// before the link, so it is destroyed after it.
class LinkCapture : public ::testing::Test {
protected:
    LinkCapture() { fake.addDevice("COM3", "USB Serial Device (COM3)"); }
    void connect() { test_support::connectQuietly(link, "COM3"); }
    // Returns once the reader has come to rest, so the queued bytes have been read before the test
    // goes on. The port must be open for that.
    void receive(const std::string& bytes) {
        fake.queueInput(bytes);
        ASSERT_TRUE(fake.waitUntilReaderParked());
    }

    FakeSerialPlatform fake;
    useSerial link{fake, SerialSettings(), [] { return kArrival; }};
};

// An event note without its time, which told() checks by itself. beforeChunk is the index of the
// chunk that the event comes before.
struct Told {
    LinkEvent event;
    std::string portName;
    int32_t baudRate;
    size_t beforeChunk;
    bool operator==(const Told& other) const {
        return event == other.event && portName == other.portName && baudRate == other.baudRate &&
               beforeChunk == other.beforeChunk;
    }
};

std::vector<Told> told(const ReceivedBytes& taken) {
    std::vector<Told> events;
    for (const LinkEventNote& note : taken.events) {
        EXPECT_EQ(note.at, kArrival) << "the link's clock";
        events.push_back({note.event, note.portName, note.baudRate, note.beforeChunk});
    }
    return events;
}

// takeReceived() hands over what has come since the last take. On the second take "last" is chunk
// 0 and "new" is chunk 1; the disconnect and the connect fall between them, so both carry 1, the
// first with the old baud rate and the second with the new.
TEST_F(LinkCapture, EveryByteComesWithItsArrivalAndTheConnectsAndDisconnectsInTheirPlaces) {
    connect();
    const std::string bytes("\0\x01\xff\r\n", 5);
    receive(bytes);
    ReceivedBytes taken;
    link.takeReceived(taken);
    ASSERT_EQ(taken.chunks.size(), 1u);
    EXPECT_EQ(taken.chunks[0].bytes, bytes);
    EXPECT_EQ(taken.chunks[0].arrived, kArrival) << "the time the reader took, not the window's";
    EXPECT_EQ(told(taken), (std::vector<Told>{{LinkEvent::Connected, "COM3", 9600, 0}}));

    receive("last");
    {
        ConsoleCapture quiet;
        link.disconnect();
    }
    test_support::connectQuietly(link, "COM3", 115200);
    receive("new");
    link.takeReceived(taken);
    ASSERT_EQ(taken.chunks.size(), 2u);
    EXPECT_EQ(taken.chunks[1].bytes, "new");
    EXPECT_EQ(told(taken), (std::vector<Told>{{LinkEvent::Disconnected, "COM3", 9600, 1},
                                              {LinkEvent::Connected, "COM3", 115200, 1}}));
}

// The log is started before the port is opened and outlives the connection, so bytes from both
// connects land in one file, after the text it already held. A zero byte and half a UTF-8
// character go through unchanged.
TEST_F(LinkCapture, TheLogHoldsEveryByteExactlyAcrossADisconnectAndIsFlushedByIt) {
    test_support::TempDir dir;
    const std::string path = dir.path() + "/run.log";
    std::ofstream(path, std::ios::binary) << "kept\n";
    std::string reason;
    {
        ConsoleCapture console;
        ASSERT_TRUE(link.startLog(path, false, reason)) << reason;
        EXPECT_EQ(console.out(), "Logging received bytes to " + path + "\n");
    }
    connect();
    const std::string first("a\0b\r\xc3", 5);
    receive(first);
    {
        ConsoleCapture quiet;
        link.disconnect();
    }
    // The file is read while the log is still running, so it is the disconnect and not stopLog()
    // that brought the bytes there.
    EXPECT_EQ(fileContents(path), "kept\n" + first) << "appended, and on disk after the disconnect";
    connect();
    receive("more\n");
    {
        ConsoleCapture console;
        link.stopLog();
        EXPECT_EQ(console.out(), "Stopped logging to " + path + "\n");
    }
    EXPECT_EQ(fileContents(path), "kept\n" + first + "more\n");
    EXPECT_FALSE(link.logging());
}

// A log on a FIFO whose reader lags: its writes never wait, so neither the reader nor
// the window is held; the log stops with its line once the FIFO is full, and every
// byte still reaches the window.
TEST_F(LinkCapture, ALogThatCannotKeepUpHoldsUpNothing) {
    test_support::TempDir dir;
    const std::string path = dir.path() + "/slow.log";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // A reader must exist before the log opens the FIFO, since opening one for writing without a
    // reader waits or fails. O_NONBLOCK lets this open return at once and keeps the read loop
    // below from waiting on an empty FIFO.
    const int drain = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(drain, 0);
    ConsoleCapture console;
    std::string reason;
    ASSERT_TRUE(link.startLog(path, false, reason)) << reason;
    connect();
    const std::string bytes(1 << 20, 'x');  // far more than the pipe and the log's buffer hold
    fake.queueInput(bytes);

    // Runs on its own thread, so a link that is held up shows as a timeout after ten seconds.
    auto window = std::async(std::launch::async, [this] { return test_support::takeAll(fake, link); });
    ASSERT_EQ(window.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the window waited";
    EXPECT_EQ(window.get(), bytes);
    EXPECT_FALSE(link.logging()) << "a log that cannot keep up stops";

    std::string logged;
    char piece[65536];
    for (ssize_t got; (got = read(drain, piece, sizeof piece)) > 0;) logged.append(piece, static_cast<size_t>(got));
    close(drain);
    EXPECT_GT(logged.size(), 0u);
    // The log must be a prefix of the input: bytes may be missing at its end but not in the
    // middle.
    EXPECT_EQ(logged, bytes.substr(0, logged.size())) << "what was logged is what came, in order";
}

// The third value is the fake clock's time. It is still 0 when the lines are set, so connect() has
// let no time pass before that.
TEST_F(LinkCapture, ChosenLinesAreSetRightAfterTheOpenBeforeThePurge) {
    link.setModemLines(false, false);
    connect();
    EXPECT_EQ(fake.modemLines(), (Lines{{false, false, 0}}));
    const std::vector<PlatformOp> calls = fake.calls();
    const auto set = std::find(calls.begin(), calls.end(), PlatformOp::SetModemLines);
    const auto purge = std::find(calls.begin(), calls.end(), PlatformOp::Purge);
    EXPECT_LT(set, purge);
}

// Both lines on is the default, and connect() makes no call for it. Connecting leaves the fake
// clock at 1000, and both later changes carry that time, so neither of them waited.
TEST_F(LinkCapture, BothLinesOnAsTheOpenLeavesThemNeedNoCall) {
    connect();
    EXPECT_TRUE(fake.modemLines().empty());
    link.setModemLines(true, false);
    link.setModemLines(true, true);
    EXPECT_EQ(fake.modemLines(), (Lines{{true, false, 1000}, {true, true, 1000}})) << "a change applies at once";
}

// Three calls are recorded: the chosen lines at the open, the reset state at 1000, and the chosen
// lines again 100 ms later at 1100.
TEST_F(LinkCapture, ResetIsDtrOffAndRtsOnFor100MsThenTheChosenLines) {
    link.setModemLines(true, false);
    connect();
    ConsoleCapture console;
    link.resetDevice();
    EXPECT_EQ(console.out(), "useSerial:: Resetting the device: DTR off and RTS on for 100 ms\n");
    EXPECT_EQ(fake.modemLines(), (Lines{{true, false, 0}, {false, true, 1000}, {true, false, 1100}}));
}

TEST_F(LinkCapture, ResetWithoutAPortSaysSo) {
    ConsoleCapture console;
    link.resetDevice();
    EXPECT_EQ(console.out(), "useSerial:: Can't reset the device if not connected\n");
    EXPECT_TRUE(fake.modemLines().empty());
}

// connectWhenPresent() accepts a port that is absent, and the link then waits without one. Lines
// chosen meanwhile are kept, so the second reset message already names the new choice.
TEST_F(LinkCapture, WhileTheDeviceIsAwayResetAndTheLinesSayWhatHappensWhenItIsBack) {
    fake.removeDevice("COM3");
    {
        ConsoleCapture quiet;
        link.connectWhenPresent("COM3", 9600);
    }
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ConsoleCapture console;
    link.resetDevice();
    link.setModemLines(false, true);
    link.resetDevice();
    EXPECT_EQ(console.out(),
              "useSerial:: Can't reset the device: COM3 is not there; DTR on and RTS on apply when it is back\n"
              "useSerial:: COM3 is not there: DTR off and RTS on apply when it is back\n"
              "useSerial:: Can't reset the device: COM3 is not there; DTR off and RTS on apply when it is back\n");
    EXPECT_TRUE(fake.modemLines().empty());
    fake.addDevice("COM3", "USB Serial Device (COM3)");
    // The reader looks for the device again once the clock has moved on by 500. It was parked
    // before this, so it is already waiting when the time passes.
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ASSERT_NE(link.snapshot().port, serial::kNoPort);
    ASSERT_EQ(fake.modemLines().size(), 1u);
    EXPECT_FALSE(fake.modemLines()[0].dtr) << "the lines chosen meanwhile, at the reconnect";
    EXPECT_TRUE(fake.modemLines()[0].rts);
}

TEST_F(LinkCapture, AFailedLineCallIsOneLineWithItsCodeAndTheLinkGoesOn) {
    connect();
    // Scripted after connect(), which makes no such call with both lines on, so the failure hits
    // the change below.
    fake.failNext(PlatformOp::SetModemLines, 25);
    {
        ConsoleCapture console;
        link.setModemLines(false, true);
        EXPECT_EQ(console.err(), "useSerial:: Failed to set DTR and RTS on COM3. Error code: 25\n");
    }
    EXPECT_TRUE(link.snapshot().connected);
    receive("still reading");
    EXPECT_EQ(test_support::takeAll(fake, link), "still reading");
}

TEST_F(LinkCapture, TheChosenLinesComeBackAfterAReconnect) {
    link.setModemLines(false, true);
    connect();
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ConsoleCapture quiet;
    // Counting the waiting bytes is where the reader learns that the device has gone. The device
    // is removed as well, so the first 500 pass without a reconnect and add no event.
    fake.failAlways(PlatformOp::CountWaitingBytes, FakeSerialPlatform::kDeviceGone);
    fake.removeDevice("COM3");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // The count must work again before the device returns, or the link would lose it once more
    // after reconnecting.
    fake.succeed(PlatformOp::CountWaitingBytes);
    fake.addDevice("COM3", "USB Serial Device (COM3)");
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ASSERT_NE(link.snapshot().port, serial::kNoPort);
    ReceivedBytes taken;
    link.takeReceived(taken);
    EXPECT_EQ(told(taken), (std::vector<Told>{{LinkEvent::Connected, "COM3", 9600, 0},
                                              {LinkEvent::Unplugged, "COM3", 9600, 0},
                                              {LinkEvent::Reconnected, "COM3", 9600, 0}}));
    // One call comes from the first connect and one from the reconnect.
    const Lines lines = fake.modemLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[1].dtr);
    EXPECT_TRUE(lines[1].rts);
}

}  // namespace
