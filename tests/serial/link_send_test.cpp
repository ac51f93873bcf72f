// The link's writer against the scripted platform: sends written in order on its own
// thread while the caller goes on, a device that stops reading, every ending dropping
// what waits with one line, files byte for byte, and the line's settings and modem
// lines as the port has them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "console_capture.h"
#include "fake_link.h"
#include "link_watch.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"
#include "temp_dir.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using test_support::ConsoleCapture;
using Clock = std::chrono::steady_clock;

// Adds to the platform and link a folder for real files, since sendFile reads from the disk. The
// link comes last among the members and so is destroyed first, while the platform its threads use
// still exists.
class LinkSend : public ::testing::Test {
protected:
    LinkSend() { fake.addDevice("COM3", "USB Serial Device (COM3)"); }
    void connectQuietly() { test_support::connectQuietly(link, "COM3"); }
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = dir.path() + "/" + name;
        // Binary mode keeps line ends as they are. The unnamed stream closes at the end of this
        // statement, so the bytes are in the file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    test_support::TempDir dir;
    FakeSerialPlatform fake;
    useSerial link{fake};
};

std::string numberedLines(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += "line " + std::to_string(i) + "\n";
    return bytes;
}

TEST_F(LinkSend, SendsAreWrittenInOrderOnTheWritersThread) {
    connectQuietly();
    ConsoleCapture console;
    for (size_t i = 0; i < 200; ++i) link.send("line " + std::to_string(i) + "\n");
    link.send(std::string("\0\r\n", 3));
    // send only queues, so the written bytes may be compared only after the writer has finished.
    ASSERT_TRUE(link.waitUntilSent());
    EXPECT_EQ(fake.written(), numberedLines(200) + std::string("\0\r\n", 3));
    EXPECT_EQ(console.out() + console.err(), "");
    EXPECT_FALSE(link.sendProgress().busy);
}

TEST_F(LinkSend, NothingIsSentWhileNotConnected) {
    ConsoleCapture console;
    link.send("lost");
    EXPECT_FALSE(link.sendProgress().busy);
    // The bytes are dropped, not kept for a later connect, and no line tells of it.
    EXPECT_EQ(fake.callCount(PlatformOp::Write), 0u);
    EXPECT_EQ(console.out() + console.err(), "");
}

// A device that never reads: the sender goes on at once, the progress tells of the
// run, and Disconnect drops the rest at once with one line.
TEST_F(LinkSend, ADeviceThatStopsReadingHoldsOnlyTheWriter) {
    connectQuietly();
    fake.limitWriteRoom(10);
    ConsoleCapture console;
    const auto started = Clock::now();
    const std::string lines = numberedLines(2000);
    for (size_t i = 0; i < 2000; ++i) link.send("line " + std::to_string(i) + "\n");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1)) << "the sender waited for the port";
    ASSERT_TRUE(fake.waitUntilWriteWaits());
    const SendProgress progress = link.sendProgress();
    EXPECT_TRUE(progress.busy);
    // The first line fitted, the second has not. A writer quicker than the sender may
    // have ended its run with the first line and begun another with the second.
    EXPECT_EQ(progress.total - progress.sent, lines.size() - 7);

    link.disconnect();
    EXPECT_EQ(console.out(), "useSerial:: " + std::to_string(lines.size() - 10) +
                                 " bytes not sent\nuseSerial:: Successfully disconnected from COM3\n");
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(fake.written(), lines.substr(0, 10));
    EXPECT_FALSE(link.sendProgress().busy);
}

TEST_F(LinkSend, EveryEndingDropsWhatWaitsWithOneLine) {
    // Each entry ends the sending in its own way, and the same checks follow for all of them.
    const struct {
        const char* what;
        std::function<void(useSerial&, FakeSerialPlatform&)> end;
        std::string out;
    } endings[] = {
        {"stop", [](useSerial& l, FakeSerialPlatform&) { l.stopSending(); }, ""},
        {"close (window close, a signal)", [](useSerial& l, FakeSerialPlatform&) { l.close(); }, ""},
        {"unplug",
         [](useSerial& l, FakeSerialPlatform& f) {
             f.failAlways(PlatformOp::CountWaitingBytes, FakeSerialPlatform::kDeviceGone);
             f.removeDevice("COM3");
             // ASSERT works inside this lambda because it returns void, but a failure leaves just
             // the lambda; the checks after it still run.
             ASSERT_TRUE(f.waitUntilReaderParked());
             f.advanceClock(500);
             // The loss is noticed on the reader's thread, so the test waits for the link to say
             // that it awaits the device before looking at the console.
             ASSERT_TRUE(test_support::waitForLink(l, [](const LinkSnapshot& s) { return s.awaitingDevice; }));
         },
         ""},
    };
    for (const auto& c : endings) {
        SCOPED_TRACE(c.what);
        FakeSerialPlatform platform;
        platform.addDevice("COM3", "USB Serial Device (COM3)");
        useSerial sender{platform};
        test_support::connectQuietly(sender, "COM3");
        // With no room at all neither send gets a byte out, so 100 + 23 = 123 bytes are dropped,
        // told in one line for both.
        platform.limitWriteRoom(0);
        ConsoleCapture console;
        sender.send(std::string(100, 'a'));
        sender.send(std::string(23, 'b'));
        ASSERT_TRUE(platform.waitUntilWriteWaits());
        c.end(sender, platform);
        // Searched for rather than compared whole, because some endings write further lines of
        // their own.
        EXPECT_NE(console.out().find("useSerial:: 123 bytes not sent\n"), std::string::npos) << console.out();
        EXPECT_FALSE(sender.sendProgress().busy);
        // What comes after a stop is sent again as usual.
        if (sender.snapshot().port != serial::kNoPort) {
            platform.unlimitWriteRoom();
            sender.send("after");
            ASSERT_TRUE(sender.waitUntilSent());
            EXPECT_EQ(platform.written(), "after");
        }
        sender.close();
    }
}

TEST_F(LinkSend, EachWriteKeepsItsTimeoutAndItsFailureLine) {
    connectQuietly();
    fake.limitWriteRoom(0);
    ConsoleCapture console;
    link.send("first");
    link.send("second");
    ASSERT_TRUE(fake.waitUntilWriteWaits());
    // Lets the first write run into its time-out. The second starts its own time only when its
    // turn comes, so it is still waiting afterwards.
    fake.advanceClock(5000);
    // A real-time limit, so a writer that never starts its second write fails the test instead of
    // hanging it. Waiting for the count matters because the first write's wait could otherwise
    // pass for the second's.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (fake.callCount(PlatformOp::Write) < 2 && Clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(fake.waitUntilWriteWaits()) << "the second write waits in its turn";
    // Exactly the length of "second".
    fake.addWriteRoom(6);
    ASSERT_TRUE(link.waitUntilSent());
    EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
    EXPECT_EQ(fake.written(), "second");
}

TEST_F(LinkSend, AFileIsSentByteForByteWithItsLines) {
    std::string bytes;
    // The cast keeps the low eight bits, giving bytes of many values, NUL and line ends among
    // them: for i = 1, 7919 >> 3 is 989, which becomes 221.
    for (size_t i = 0; i < (1u << 20); ++i) bytes.push_back(static_cast<char>((i * 7919) >> 3));
    const std::string path = writeFile("image.bin", bytes);
    test_support::connectQuietly(link, "COM3", 2000000);
    ConsoleCapture console;
    ASSERT_TRUE(link.sendFile(path));
    ASSERT_TRUE(link.waitUntilSent());
    // Compared inside EXPECT_TRUE so that a mismatch prints a size and not two texts of a
    // megabyte.
    EXPECT_TRUE(fake.written() == bytes) << fake.written().size() << " bytes written";
    // 1048576 / 65536 = 16.
    EXPECT_EQ(fake.callCount(PlatformOp::Write), 16u) << "64 KiB a write at 2,000,000 baud";
    EXPECT_EQ(console.out(), "useSerial:: Sending " + path + ": 1048576 bytes\nuseSerial:: Sent " + path +
                                 ": 1048576 bytes in 0.0 s\n");
}

TEST_F(LinkSend, AFileStoppedHalfWayTellsWhatWasSent) {
    const std::string path = writeFile("script.txt", std::string(5000, 'x'));
    test_support::connectQuietly(link, "COM3", 9600);
    // The port takes 1000 of the 5000 bytes, and the stop line must count this part of an
    // unfinished write as sent.
    fake.limitWriteRoom(1000);
    ConsoleCapture console;
    ASSERT_TRUE(link.sendFile(path));
    ASSERT_TRUE(fake.waitUntilWriteWaits());
    EXPECT_EQ(link.sendProgress().file, path);
    link.stopSending();
    EXPECT_EQ(console.out(), "useSerial:: Sending " + path + ": 5000 bytes\nuseSerial:: Stopped sending " + path +
                                 ": 1000 of 5000 bytes sent, 4000 bytes not sent\n");
    EXPECT_EQ(fake.written().size(), 1000u);
}

TEST_F(LinkSend, AFileThatCannotBeSentSaysWhy) {
    ConsoleCapture console;
    // The path is a folder, yet the line is about the connection: that is checked before the path
    // is looked at.
    EXPECT_FALSE(link.sendFile(dir.path()));
    EXPECT_EQ(console.out(), "useSerial:: Can't send " + dir.path() + " if not connected\n");
    connectQuietly();
    console.clear();
    EXPECT_FALSE(link.sendFile(dir.path()));
    EXPECT_FALSE(link.sendFile(dir.path() + "/missing"));
    EXPECT_EQ(console.err(), "useSerial:: Can't send " + dir.path() + ": not a file\nuseSerial:: Can't send " +
                                 dir.path() + "/missing: No such file or directory\n");
}

// A short name for the static function. It takes no baud rate, which is why the rate below comes
// from the connect.
constexpr auto framing = serial::LineSettings::framing;

TEST_F(LinkSend, LineSettingsChosenBeforeConnectAreTheConnectsAndChangeAtOnceAfter) {
    const serial::LineSettings sevenEvenTwo = framing(7, serial::kParityEven, serial::kStopBitsTwo, serial::kFlowHardware);
    ConsoleCapture console;
    link.setFraming(sevenEvenTwo);
    EXPECT_EQ(console.out() + console.err(), "") << "nothing to set yet";
    connectQuietly();
    serial::LineSettings applied = fake.appliedLineSettings();
    EXPECT_TRUE(applied.sameFraming(sevenEvenTwo));
    EXPECT_EQ(applied.baudRate, 9600u);

    const serial::LineSettings markOne = framing(8, serial::kParityMark, serial::kStopBitsOne, serial::kFlowSoftware);
    link.setFraming(markOne);
    EXPECT_EQ(console.out(), "useSerial:: Set COM3 to 9600 baud 8M1, XON/XOFF flow control\n");
    EXPECT_EQ(fake.appliedLineSettings(), (serial::LineSettings{9600, 8, serial::kParityMark, serial::kStopBitsOne,
                                                                serial::kFlowSoftware}));
    console.clear();
    fake.setErrorText(22, "Invalid argument");
    // Only the next call fails, so the link's second call, which puts the old settings back, goes
    // through.
    fake.failNext(PlatformOp::ApplyLineSettings, 22);
    link.setBaudRate(74880);
    EXPECT_EQ(console.err(), "useSerial:: Failed to set COM3 to 74880 baud 8M1, XON/XOFF flow control: Invalid "
                             "argument (error 22); it stays at 9600 baud 8M1, XON/XOFF flow control\n");
    EXPECT_EQ(fake.appliedLineSettings().baudRate, 9600u) << "set back as it was";
    // The link's own record must go back as well, or it would report a rate the port does not
    // have.
    EXPECT_EQ(link.lineSettings().baudRate, 9600u);
}

TEST_F(LinkSend, ModemLinesShowThePortsStateAndARefusalSaysSoOnce) {
    connectQuietly();
    fake.failAlways(PlatformOp::SetModemLines, 25);
    ConsoleCapture console;
    link.setModemLines(false, true);
    EXPECT_TRUE(link.dtr()) << "the line as it is, not the wish";
    EXPECT_EQ(console.err(), "useSerial:: Failed to set DTR and RTS on COM3. Error code: 25\n");
    console.clear();
    // A reset sets the lines in several steps and every one is refused here, but the line is
    // logged once.
    link.resetDevice();
    EXPECT_EQ(console.err(), "useSerial:: Failed to set DTR and RTS on COM3. Error code: 25\n") << "once, not thrice";
    EXPECT_TRUE(link.dtr());
    EXPECT_TRUE(link.rts());

    // Lifts the lasting failure, so the refusals before must not have left the link unable to set
    // the lines.
    fake.succeed(PlatformOp::SetModemLines);
    link.setModemLines(false, false);
    EXPECT_FALSE(link.dtr());
    EXPECT_FALSE(link.rts());
}

TEST_F(LinkSend, ARefusedStartStateLeavesTheLinesAsTheOpenLeftThem) {
    link.setModemLines(false, true);
    // Without a port there is no line to read, so the link answers with the wish it will apply on
    // connecting.
    EXPECT_FALSE(link.dtr()) << "kept for the connect";
    fake.failNext(PlatformOp::SetModemLines, 25);
    ConsoleCapture console;
    link.connect("COM3", 9600);
    // Searched for, because the connect goes on after the refusal and may write its own line.
    EXPECT_NE(console.err().find("useSerial:: Failed to set DTR and RTS on COM3. Error code: 25\n"), std::string::npos);
    // The wish was refused, so from here on the link reports the state the open gave the line.
    EXPECT_TRUE(link.dtr());
}

}  // namespace
