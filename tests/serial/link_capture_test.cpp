// What the link keeps of the bytes its reader takes (the raw capture, the log file,
// the arrival times), and the modem lines it sets, against the scripted platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "serial/serial_platform_fake.h"
#include "serial/use_serial.h"
#include "temp_dir.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using test_support::ConsoleCapture;
using Lines = std::vector<FakeSerialPlatform::ModemLines>;

const serial::ArrivalTime kArrival = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));

std::string fileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class LinkCapture : public ::testing::Test {
protected:
    LinkCapture() { fake.addDevice("COM3", "USB Serial Device (COM3)"); }
    void connect() { test_support::connectQuietly(link, "COM3"); }
    void receive(const std::string& bytes) {
        fake.queueInput(bytes);
        ASSERT_TRUE(fake.waitUntilReaderParked());
    }

    FakeSerialPlatform fake;
    useSerial link{fake, SerialSettings(), [] { return kArrival; }};
};

TEST_F(LinkCapture, TheCaptureKeepsEveryByteWithItsArrivalAndCountsFromTheConnect) {
    connect();
    const std::string bytes("\0\x01\xff\r\n", 5);
    receive(bytes);
    serial::CaptureSpan span = link.captured(64);
    EXPECT_EQ(span.bytes, bytes);
    EXPECT_EQ(span.firstOffset, 0u);
    EXPECT_EQ(span.arrivalOf(0), kArrival);
    ReceivedBytes taken;
    link.takeReceived(taken);
    ASSERT_EQ(taken.chunks.size(), 1u);
    EXPECT_EQ(taken.chunks[0].arrived, kArrival) << "the time the reader took, not the window's";

    {
        ConsoleCapture quiet;
        link.disconnect();
    }
    connect();
    receive("new");
    span = link.captured(64);
    EXPECT_EQ(span.bytes, "new");
    EXPECT_EQ(span.firstOffset, 0u) << "a connect starts the count again";
}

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

TEST_F(LinkCapture, ChosenLinesAreSetRightAfterTheOpenBeforeThePurge) {
    link.setModemLines(false, false);
    connect();
    EXPECT_EQ(fake.modemLines(), (Lines{{false, false, 0}}));
    const std::vector<PlatformOp> calls = fake.calls();
    const auto set = std::find(calls.begin(), calls.end(), PlatformOp::SetModemLines);
    const auto purge = std::find(calls.begin(), calls.end(), PlatformOp::Purge);
    EXPECT_LT(set, purge);
}

TEST_F(LinkCapture, BothLinesOnAsTheOpenLeavesThemNeedNoCall) {
    connect();
    EXPECT_TRUE(fake.modemLines().empty());
    link.setModemLines(true, false);
    link.setModemLines(true, true);
    EXPECT_EQ(fake.modemLines(), (Lines{{true, false, 1000}, {true, true, 1000}})) << "a change applies at once";
}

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
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ASSERT_NE(link.snapshot().port, serial::kNoPort);
    ASSERT_EQ(fake.modemLines().size(), 1u);
    EXPECT_FALSE(fake.modemLines()[0].dtr) << "the lines chosen meanwhile, at the reconnect";
    EXPECT_TRUE(fake.modemLines()[0].rts);
}

TEST_F(LinkCapture, AFailedLineCallIsOneLineWithItsCodeAndTheLinkGoesOn) {
    connect();
    fake.failNext(PlatformOp::SetModemLines, 25);
    {
        ConsoleCapture console;
        link.setModemLines(false, true);
        EXPECT_EQ(console.err(), "useSerial:: Failed to set DTR and RTS on COM3. Error code: 25\n");
    }
    EXPECT_TRUE(link.snapshot().connected);
    receive("still reading");
    EXPECT_EQ(link.captured(64).bytes, "still reading");
}

TEST_F(LinkCapture, TheChosenLinesComeBackAfterAReconnect) {
    link.setModemLines(false, true);
    connect();
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ConsoleCapture quiet;
    fake.failAlways(PlatformOp::CountWaitingBytes, FakeSerialPlatform::kDeviceGone);
    fake.removeDevice("COM3");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    fake.succeed(PlatformOp::CountWaitingBytes);
    fake.addDevice("COM3", "USB Serial Device (COM3)");
    fake.advanceClock(500);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    ASSERT_NE(link.snapshot().port, serial::kNoPort);
    const Lines lines = fake.modemLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[1].dtr);
    EXPECT_TRUE(lines[1].rts);
}

}  // namespace
