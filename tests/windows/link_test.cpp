// The serial link on the Windows platform over virtual COM port pairs: the line
// settings the port is given, every byte value both ways, what the reader hands over,
// the platform's waits and pauses, purging, a missing port, reading on while a long
// write is under way, the write time-out and an unplugged device.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "com_device.h"
#include "console_capture.h"
#include "link_watch.h"
#include "serial/transports/serial_platform_windows.h"
#include "serial/link/use_serial.h"
#include "wine_detect.h"

namespace {

using test_ports::ComDevice;
using test_support::ConsoleCapture;
using test_support::receiveFrom;
using test_support::waitForLink;
using Sleeps = std::vector<uint32_t>;
using ObservedWindowsPlatform = test_support::ObservedPlatform<serial::WindowsSerialPlatform>;

// The pairs of wine_sandbox.py: a port and its device, a device that never reads,
// and a device that is unplugged.
const std::string kPort = "COM1";
const std::string kDevice = "COM2";
const std::string kPortToDeafDevice = "COM3";
const std::string kPortToUnpluggedDevice = "COM5";
// An upper bound for a slow machine; the waits end as soon as their data has come.
constexpr DWORD kDataWaitMs = 10000;

// Includes NUL, CR, LF and the XON and XOFF characters, which a text mode or software flow control
// would change or swallow.
std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

DCB lineBlock(serial::PortHandle port) {
    DCB block{};
    // GetCommState requires the block's size to be filled in beforehand.
    block.DCBlength = sizeof(block);
    EXPECT_TRUE(GetCommState(reinterpret_cast<HANDLE>(port), &block)) << GetLastError();
    return block;
}

class WindowsLinkTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Comes first, so that a test that stopped with the gate closed does not leave the reader
        // held there while the link disconnects.
        platform.openGate();
        if (link.snapshot().connected) {
            ConsoleCapture quiet;
            link.disconnect();
        }
    }

    // For tests that are not about the connect's messages: they are caught, and shown if the
    // connect fails.
    void connectQuietly(const std::string& name, int baudRate = 9600) {
        ConsoleCapture quiet;
        link.connect(name, baudRate);
        ASSERT_TRUE(link.snapshot().connected) << quiet.out() << quiet.err();
    }
    serial::PortHandle port() const { return link.snapshot().port; }

    // Until the port, opened by the test and read by nobody, has count bytes waiting.
    bool waitUntilWaiting(serial::PortHandle port, uint32_t count) {
        // Bytes cross the pair in their own time, so the count is polled every 5 ms until the
        // deadline. A count of 0 is met at once, which the one-byte case of the chunk test relies
        // on.
        const uint64_t end = platform.nowMs() + kDataWaitMs;
        uint32_t waiting = 0;
        while (platform.countWaitingBytes(port, waiting) && waiting < count) {
            if (platform.nowMs() >= end) return false;
            Sleep(5);
        }
        return waiting >= count;
    }

    // The platform takes its sleep function from here and the link is built on the platform, so
    // this order builds each before its user and destroys it after.
    test_support::PauseRecorder pauses;
    ObservedWindowsPlatform platform{serial::WindowsPlatformConfig{pauses.sleep()}};
    useSerial link{platform};
};

TEST_F(WindowsLinkTest, ConnectSetsRateFramingAndFlowControlOfTheDriversBlock) {
    // Flow control set beforehand, as a driver may report it, is the user's choice: none.
    const serial::PortHandle probe = platform.openExclusive(kPort);
    ASSERT_NE(probe, serial::kNoPort);
    DCB preset = lineBlock(probe);
    // Everything set here differs from what connect should leave behind, so settings that it did
    // not touch would show below.
    preset.fOutxCtsFlow = TRUE;
    preset.fRtsControl = RTS_CONTROL_HANDSHAKE;
    preset.ByteSize = 7;
    preset.Parity = EVENPARITY;
    preset.StopBits = TWOSTOPBITS;
    ASSERT_TRUE(SetCommState(reinterpret_cast<HANDLE>(probe), &preset));
    // Read back from the driver, which need not keep a block just as it was given. The DTR setting
    // below is compared with this one.
    const DCB before = lineBlock(probe);
    // The open is exclusive, so the probe has to be gone before the link connects.
    platform.close(probe);

    // The second round shows that a port can be connected again after a disconnect, and that the
    // rate is the one asked for and not one left over.
    for (const int rate : {9600, 115200}) {
        SCOPED_TRACE(rate);
        // The pauses at the end of the loop are compared exactly, so those of the previous round
        // must not be among them.
        pauses.clear();
        {
            ConsoleCapture console;
            link.connect(kPort, rate);
            // The success line goes to standard error and nothing goes to standard output; the
            // disconnect below does it the other way round.
            EXPECT_EQ(console.err(), "useSerial:: Successfully connected to " + kPort + "\n");
            EXPECT_EQ(console.out(), "");
        }
        ASSERT_TRUE(link.snapshot().connected);
        const DCB block = lineBlock(port());
        EXPECT_EQ(block.BaudRate, static_cast<DWORD>(rate));
        EXPECT_EQ(block.ByteSize, 8);
        EXPECT_EQ(block.Parity, NOPARITY);
        EXPECT_EQ(block.StopBits, ONESTOPBIT);
        EXPECT_FALSE(block.fOutxCtsFlow) << "no flow control unless chosen";
        EXPECT_EQ(block.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE)) << "RTS the program's again";
        // Connect leaves DTR as the driver's block had it, so it is compared with that block and
        // not with a constant.
        EXPECT_EQ(block.fDtrControl, before.fDtrControl);
        EXPECT_FALSE(block.fOutX);
        EXPECT_FALSE(block.fInX);

        // The reader's one-byte read waits for its byte: no read time-out. Writes keep theirs.
        COMMTIMEOUTS limits{};
        ASSERT_TRUE(GetCommTimeouts(reinterpret_cast<HANDLE>(port()), &limits));
        EXPECT_EQ(limits.ReadIntervalTimeout, 0u);
        EXPECT_EQ(limits.ReadTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(limits.ReadTotalTimeoutConstant, 0u);
        EXPECT_EQ(limits.WriteTotalTimeoutMultiplier, 0u);
        // This link was built without settings of its own, so 5000 ms is its default write
        // time-out.
        EXPECT_EQ(limits.WriteTotalTimeoutConstant, 5000u);
        {
            ConsoleCapture console;
            link.disconnect();
            EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from " + kPort + "\n");
            EXPECT_EQ(console.err(), "");
        }
        // The connect and the disconnect together: the 1000 ms pause is connect's.
        EXPECT_EQ(pauses.windowSleeps(), (Sleeps{1000, 100}));
        EXPECT_EQ(pauses.readerPauses(), Sleeps{}) << "a silent port gives the reader nothing to pause for";
    }

    // Put the line back as the other tests expect it.
    const serial::PortHandle reset = platform.openExclusive(kPort);
    ASSERT_NE(reset, serial::kNoPort);
    // The block is read first and changed in two fields, so the other line settings stay as they
    // are.
    DCB plain = lineBlock(reset);
    plain.fOutxCtsFlow = FALSE;
    plain.fRtsControl = RTS_CONTROL_ENABLE;
    SetCommState(reinterpret_cast<HANDLE>(reset), &plain);
    platform.close(reset);
}

// What a pty under Wine keeps: stop bits and flow control (it forces 8 data bits and no
// parity, as on Linux).
TEST_F(WindowsLinkTest, FramingAndFlowControlChangeOnTheOpenPort) {
    {
        // Its own scope ends this capture before the loop starts one for each case.
        ConsoleCapture quiet;
        link.connect(kPort, 115200);
        ASSERT_TRUE(link.snapshot().connected) << quiet.err();
    }
    // What the link is asked for, and next to it what the driver's block must then report.
    const struct {
        uint8_t stopBits;
        uint8_t flowControl;
        BYTE blockStopBits;
        BOOL cts;
        DWORD rts;
        BOOL xonXoff;
    } cases[] = {
        {serial::kStopBitsTwo, serial::kFlowHardware, TWOSTOPBITS, TRUE, RTS_CONTROL_HANDSHAKE, FALSE},
        {serial::kStopBitsOne, serial::kFlowSoftware, ONESTOPBIT, FALSE, RTS_CONTROL_ENABLE, TRUE},
        {serial::kStopBitsOne, serial::kFlowNone, ONESTOPBIT, FALSE, RTS_CONTROL_ENABLE, FALSE},
    };
    // The port stays connected from case to case. The last case goes back to no flow control,
    // which shows that it can be switched off and leaves the line plain for later tests.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flowControl));
        ConsoleCapture console;
        link.setFraming(serial::LineSettings::framing(8, serial::kParityNone, c.stopBits, c.flowControl));
        EXPECT_EQ(console.err(), "");
        // A match at position 0 means that the output begins with this text; the end of the line
        // differs by case. The rate is still the one given to connect.
        EXPECT_EQ(console.out().rfind("useSerial:: Set " + kPort + " to 115200 baud 8", 0), 0u) << console.out();
        const DCB block = lineBlock(port());
        EXPECT_EQ(block.StopBits, c.blockStopBits);
        EXPECT_EQ(static_cast<BOOL>(block.fOutxCtsFlow), c.cts);
        // Wine keeps RTS/CTS as the pty's CRTSCTS and reports RTS as merely raised.
        const bool wineHandshake = test_ports::runningUnderWine() && c.rts == RTS_CONTROL_HANDSHAKE;
        EXPECT_EQ(block.fRtsControl, wineHandshake ? static_cast<DWORD>(RTS_CONTROL_ENABLE) : c.rts);
        EXPECT_EQ(static_cast<BOOL>(block.fOutX), c.xonXoff);
        EXPECT_EQ(static_cast<BOOL>(block.fInX), c.xonXoff);
    }
    // The Win32 line block has a value for one and a half stop bits.
    EXPECT_TRUE(link.offersOneAndHalfStopBits());
}

TEST_F(WindowsLinkTest, RatesWithoutAStandardConstantAreSetExactly) {
    if (test_ports::runningUnderWine()) {
        GTEST_SKIP() << "Wine sets every rate without a standard constant to 38400; this runs on Windows";
    }
    // None of these has a CBR_ constant in the Windows headers. The block takes the rate as a
    // plain number, so they must come back unrounded.
    for (const int rate : {750, 31250, 74880, 250000}) {
        SCOPED_TRACE(rate);
        connectQuietly(kPort, rate);
        EXPECT_EQ(lineBlock(port()).BaudRate, static_cast<DWORD>(rate));
        ConsoleCapture quiet;
        link.disconnect();
    }
}

TEST_F(WindowsLinkTest, EveryByteValuePassesUnchangedBothWays) {
    connectQuietly(kPort, 115200);
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    const std::string bytes = allByteValues();

    ASSERT_TRUE(device.writeAll(bytes));
    EXPECT_EQ(receiveFrom(link, bytes.size(), kDataWaitMs), bytes);
    // Asks for one byte more than was sent, so a repeated or added byte is caught after a short
    // wait.
    EXPECT_EQ(receiveFrom(link, 1, 100), "") << "more than was sent";

    {
        ConsoleCapture console;
        link.writeData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_EQ(device.receive(bytes.size(), kDataWaitMs), bytes);
    EXPECT_EQ(device.receive(1, 100), "") << "more than was sent";
}

// The byte that the reader's wait took and the rest that waited come as one chunk,
// whole, however much waited.
TEST_F(WindowsLinkTest, TheReaderHandsOverEverythingWaitingAsOneChunk) {
    connectQuietly(kPort);
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());

    // With 1, nothing is left waiting behind the byte that the wait took; 255 and 300 lie on
    // either side of 256, and 4000 is well beyond it.
    for (const size_t waiting : {size_t{1}, size_t{255}, size_t{300}, size_t{4000}}) {
        SCOPED_TRACE(waiting);
        std::string sent;
        for (size_t i = 0; i < waiting; ++i) sent.push_back(static_cast<char>('A' + i % 26));
        // Closed before the device writes: the reader takes its first byte and is then held, so
        // the rest can pile up. With the gate open it might read the bytes in several pieces as
        // they come.
        platform.closeGate();
        ASSERT_TRUE(device.writeAll(sent));
        ASSERT_TRUE(platform.waitUntilHeldAtGate(kDataWaitMs));
        // What waits besides the byte the wait took.
        ASSERT_TRUE(waitUntilWaiting(port(), static_cast<uint32_t>(waiting - 1)));
        // Counted while the reader is still held. A wait begun after this number means that the
        // reader has finished with the bytes and gone back to waiting, so they can be taken below.
        const size_t waitsBefore = platform.waitsBegun();
        platform.openGate();
        ASSERT_TRUE(platform.waitUntilWaitsBegun(waitsBefore, kDataWaitMs));
        ReceivedBytes taken;
        link.takeReceived(taken);
        // The total alone would not do: two chunks with the same bytes would fail the rule under
        // test.
        ASSERT_EQ(taken.chunks.size(), 1u);
        EXPECT_EQ(taken.chunks[0].bytes, sent);
        EXPECT_EQ(taken.dropped, 0u);
    }
}

TEST_F(WindowsLinkTest, TheWaitingCountIsWhatCameAndPurgingEmptiesIt) {
    // Opened through the platform and not the link, so no reader takes bytes away while they are
    // being counted.
    const serial::PortHandle port = platform.openExclusive(kPort);
    ASSERT_NE(port, serial::kNoPort);
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    // Bytes left over from an earlier test would spoil the exact counts.
    platform.purge(port);

    ASSERT_TRUE(device.writeAll(std::string(300, 'x')));
    // This accepts 300 or more; the exact count is checked after it.
    ASSERT_TRUE(waitUntilWaiting(port, 300));
    uint32_t waiting = 0;
    ASSERT_TRUE(platform.countWaitingBytes(port, waiting));
    EXPECT_EQ(waiting, 300u);

    // A read asks only for what waits and leaves the rest.
    char buffer[256];
    uint32_t got = 0;
    // 200 of the 300 are taken, so 100 must still be waiting.
    ASSERT_TRUE(platform.read(port, buffer, 200, got));
    EXPECT_EQ(got, 200u);
    ASSERT_TRUE(platform.countWaitingBytes(port, waiting));
    EXPECT_EQ(waiting, 100u);

    platform.purge(port);
    ASSERT_TRUE(platform.countWaitingBytes(port, waiting));
    EXPECT_EQ(waiting, 0u);
    EXPECT_TRUE(platform.close(port));
}

TEST_F(WindowsLinkTest, TheReadersWaitEndsWithAByteOrWithItsWake) {
    const serial::PortHandle port = platform.openExclusive(kPort);
    ASSERT_NE(port, serial::kNoPort);
    ASSERT_TRUE(platform.applyTimeouts(port, serial::Timeouts{5000, 5000, 5000}));
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    platform.purge(port);
    // A wake stays signalled once it has been signalled, so the second wait below gets a fresh
    // one.
    const auto wake = platform.makeReaderWake();
    std::string taken;

    // Nothing sent: the wait lasts until the wake, and a wake that comes first takes nothing.
    std::thread waker([&] {
        Sleep(200);
        wake->signal();
    });
    const uint64_t start = platform.nowMs();
    EXPECT_EQ(platform.awaitInput(port, *wake, serial::kWaitForever, taken), serial::InputWait::Woken);
    waker.join();
    // The waker sleeps 200 ms but starts before the clock is read, so 50 ms of slack are allowed.
    EXPECT_GE(platform.nowMs() - start, 150u);
    EXPECT_EQ(taken, "");

    // A byte ends the wait; the wait keeps it, and what came with it still waits.
    const auto fresh = platform.makeReaderWake();
    ASSERT_TRUE(device.writeAll("abc"));
    // Of "abc" the wait takes the "a", the one byte that ended it, and "bc" is left for the read
    // below.
    EXPECT_EQ(platform.awaitInput(port, *fresh, serial::kWaitForever, taken), serial::InputWait::Ready);
    EXPECT_EQ(taken, "a");
    // The three bytes need not arrive together, so the test waits for the other two before it
    // reads them.
    ASSERT_TRUE(waitUntilWaiting(port, 2));
    char rest[8];
    uint32_t got = 0;
    ASSERT_TRUE(platform.read(port, rest, 2, got));
    EXPECT_EQ(std::string(rest, got), "bc");
    EXPECT_TRUE(platform.close(port));
}

TEST_F(WindowsLinkTest, APauseLastsItsTimeUnlessWoken) {
    // A platform of its own, without the recorder that the fixture's platform gets, so that these
    // pauses take real time.
    serial::WindowsSerialPlatform realTime;
    const auto wake = realTime.makeReaderWake();
    uint64_t start = realTime.nowMs();
    // True means that the time ran out, false that the wake ended the pause. The 10 ms of slack
    // below allow for a coarse clock.
    EXPECT_TRUE(realTime.pauseUnlessWoken(*wake, 300));
    EXPECT_GE(realTime.nowMs() - start, 290u);

    std::thread waker([&] {
        Sleep(50);
        wake->signal();
    });
    start = realTime.nowMs();
    EXPECT_FALSE(realTime.pauseUnlessWoken(*wake, 5000));
    waker.join();
    // Far above the 50 ms at which the wake comes, for a slow machine, and still well short of the
    // 5000 ms asked for.
    EXPECT_LT(realTime.nowMs() - start, 3000u);
    EXPECT_FALSE(realTime.pauseUnlessWoken(*wake, 0)) << "a wake stays signalled";
}

// The window's pauses hold up the window, not the reader: bytes that come during
// connect's pause wake the window before the pause is over.
TEST(WindowsReader, ReadsWhileTheWindowPauses) {
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    std::mutex mutex;
    std::condition_variable changed;
    // Set by the wake and read in the pause, possibly on different threads, so the mutex guards
    // it.
    bool woken = false;
    bool wokenDuringThePause = false;
    serial::WindowsSerialPlatform platform(serial::WindowsPlatformConfig{[&](uint32_t milliseconds) {
        // The 1000 ms pause is connect's; other pauses return at once. A failed write returns too
        // and leaves the result false, which fails the test.
        if (milliseconds != 1000 || !device.writeAll("during")) return;
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before waiting, so a wake that came first is not lost. If none
        // comes within 10 seconds, the result is false.
        wokenDuringThePause = changed.wait_for(lock, std::chrono::milliseconds(kDataWaitMs), [&] { return woken; });
    }});
    useSerial link(platform);
    // Set before the connect, because the bytes already arrive while connect is running.
    link.setReceiveWake([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            woken = true;
        }
        // Notified after the lock is released, so the woken thread can take the mutex straight
        // away.
        changed.notify_all();
    }, std::chrono::milliseconds(0));
    {
        ConsoleCapture quiet;
        link.connect(kPort, 9600);
    }
    EXPECT_TRUE(wokenDuringThePause);
    // The wake announced the bytes but did not take them, so all 6 are still there.
    EXPECT_EQ(receiveFrom(link, 6, kDataWaitMs), "during");
    ConsoleCapture quiet;
    link.disconnect();
}

TEST_F(WindowsLinkTest, AMissingPortFailsWithFileNotFoundAndSaysSo) {
    EXPECT_EQ(platform.openExclusive("COM9"), serial::kNoPort);
    // Read straight after the failed open, before another call can replace it.
    EXPECT_EQ(platform.lastErrorCode(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    const std::string text = platform.errorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    // Windows ends its message texts with a line break. When the last visible character is the
    // last one of all, that break is gone.
    EXPECT_EQ(text.find_last_not_of(" \t\r\n"), text.size() - 1) << "the line end is trimmed: [" << text << "]";
    // 0x2000FFFF is 536936447 in decimal. Its bit 29 marks codes that applications define, for
    // which the system has no text.
    EXPECT_EQ(platform.errorText(0x2000FFFFu), "Unknown error 536936447");

    // Missing is not "in use": the system's own reason, the second line's code read anew.
    ConsoleCapture console;
    link.connect("COM9", 9600);
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(console.out(), "userSerial::Failed to open serial port with error code 2: " + text +
                                 "\nuserSerial::Failed to create handle to serial port: 2\n");
    EXPECT_FALSE(link.snapshot().connected);
}

// A port that goes between the availability test and the open: the open's lines.
class VanishingPortPlatform : public serial::WindowsSerialPlatform {
public:
    serial::PortHandle openExclusive(const std::string& deviceName) override {
        // The first open is sent to a port that exists, so the availability test passes. The
        // second gets the name asked for, COM9, and fails as if the port had just gone.
        return WindowsSerialPlatform::openExclusive(++opens == 1 ? kPort : deviceName);
    }
    int opens = 0;
};

TEST_F(WindowsLinkTest, AnOpenThatFailsTellsTheCodeAndTheSystemsText) {
    VanishingPortPlatform vanishing;
    // This platform is built without a configuration, so it is given the recorder's sleep function
    // here.
    vanishing.setSleepFunction(pauses.sleep());
    useSerial vanishingLink(vanishing);
    ConsoleCapture console;
    vanishingLink.connect("COM9", 9600);
    EXPECT_EQ(console.out(), "userSerial::Failed to open serial port with error code 2: " +
                                 vanishing.errorText(ERROR_FILE_NOT_FOUND) +
                                 "\nuserSerial::Failed to create handle to serial port: 2\n");
    EXPECT_EQ(console.err(), "");
    // Equal to a snapshot that was never filled in: the failed connect leaves nothing of itself
    // behind.
    EXPECT_EQ(vanishingLink.snapshot(), LinkSnapshot());
}

TEST_F(WindowsLinkTest, ASecondOpenOfAHeldPortFails) {
    if (test_ports::runningUnderWine()) {
        GTEST_SKIP() << "Wine does not keep a second opener off a port opened with no sharing; this runs on Windows";
    }
    connectQuietly(kPort);
    EXPECT_EQ(platform.openExclusive(kPort), serial::kNoPort);
    // A held port is told from a missing one by this code, and the link's message below differs
    // accordingly.
    EXPECT_EQ(platform.lastErrorCode(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    ConsoleCapture console;
    link.connect(kPort, 9600);
    EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
}

// A link whose writes give up after kWriteTimeoutMs, to the port whose device never reads.
class WindowsWriteTimeout : public ::testing::Test {
protected:
    // Static, because it is called in the member initialiser of link, while the fixture is still
    // being built.
    static SerialSettings shortWrites() {
        SerialSettings settings;
        settings.writeTimeoutMs = kWriteTimeoutMs;
        return settings;
    }
    void SetUp() override {
        ConsoleCapture quiet;
        link.connect(kPortToDeafDevice, 9600);
        ASSERT_TRUE(link.snapshot().connected) << quiet.out() << quiet.err();
    }
    void TearDown() override {
        ConsoleCapture quiet;
        link.disconnect();
    }
    // Far more than the ptys and socat buffer while nobody reads the other end.
    const std::string flood = std::string(8 * 1024 * 1024, 'w');

    static constexpr uint32_t kWriteTimeoutMs = 2000;
    test_support::PauseRecorder pauses;
    serial::WindowsSerialPlatform platform{serial::WindowsPlatformConfig{pauses.sleep()}};
    useSerial link{platform, shortWrites()};
};

TEST_F(WindowsWriteTimeout, AWriteThatTimesOutIsAFailedWrite) {
    const uint64_t start = platform.nowMs();
    // Never signalled here, so the end of the write is left to the time-out.
    const std::unique_ptr<serial::ReaderWake> stop = platform.makeReaderWake();
    uint32_t written = 0;
    EXPECT_EQ(platform.write(link.snapshot().port, flood.data(), static_cast<uint32_t>(flood.size()), *stop, written),
              serial::WriteOutcome::Failed);
    EXPECT_EQ(platform.lastErrorCode(), static_cast<uint32_t>(ERROR_TIMEOUT));
    // Part of the flood may have gone out before the time-out, but not all of it.
    EXPECT_LT(written, flood.size());
    // 20 ms of slack for a coarse clock, so at least 1980 ms.
    EXPECT_GE(platform.nowMs() - start, kWriteTimeoutMs - 20);
    EXPECT_LT(platform.nowMs() - start, kWriteTimeoutMs + 4000u) << "the write time-out bounds the write";

    ConsoleCapture console;
    // The same flood through the link: the failure comes out as one line, without the code.
    link.writeData(flood.data(), static_cast<uint32_t>(flood.size()));
    EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
    EXPECT_EQ(console.out(), "");
}

TEST_F(WindowsWriteTimeout, AStoppedWriteEndsAtOnce) {
    const std::unique_ptr<serial::ReaderWake> stop = platform.makeReaderWake();
    // Signals from another thread, because the write blocks this one.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop->signal();
    });
    const uint64_t start = platform.nowMs();
    uint32_t written = 0;
    const serial::WriteOutcome outcome =
        platform.write(link.snapshot().port, flood.data(), static_cast<uint32_t>(flood.size()), *stop, written);
    // Taken before the join, so the stopper's own end is not counted.
    const uint64_t took = platform.nowMs() - start;
    stopper.join();
    EXPECT_EQ(outcome, serial::WriteOutcome::Stopped);
    // The stop comes after about 200 ms, and the limit is 2000 - 500 = 1500 ms, so a write that
    // had waited for its time-out would fail here.
    EXPECT_LT(took, kWriteTimeoutMs - 500u) << "the stop, not the time-out, ended it";
    EXPECT_LT(written, flood.size());
}

// socat stops both directions of a pair while one is full, so here the device reads,
// slowly, and a long write is under way for a while rather than timed out.
TEST(WindowsReader, ReadsOnWhileALongWriteIsUnderWay) {
    test_support::PauseRecorder pauses;
    serial::WindowsSerialPlatform platform(serial::WindowsPlatformConfig{pauses.sleep()});
    SerialSettings patientWrites;
    // Long enough for the slow reading below. The device takes at most 4096 bytes a step, so 512
    // KiB need at least 128 steps.
    patientWrites.writeTimeoutMs = 30000;
    useSerial link(platform, patientWrites);
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    {
        ConsoleCapture quiet;
        link.connect(kPort, 115200);
        ASSERT_TRUE(link.snapshot().connected) << quiet.err();
    }
    std::string toDevice(512 * 1024, '\0');
    // A pattern of 23 letters does not fit evenly into powers of two: 4096 leaves a remainder of
    // 2, so a lost or repeated block of that size shifts the text and shows.
    for (size_t i = 0; i < toDevice.size(); ++i) toDevice[i] = static_cast<char>('a' + i % 23);
    // Atomic, because the loop below polls it while the writer runs. The writer's console text
    // needs no such care, as it is read after the join.
    std::atomic<bool> written{false};
    std::string writeConsole;
    std::thread writer([&] {
        ConsoleCapture console;
        link.writeData(toDevice.data(), static_cast<uint32_t>(toDevice.size()));
        writeConsole = console.err();
        written = true;
    });

    // The device sends 200 bytes every 10 ms and reads what has come for it meanwhile.
    std::string sent;
    std::string atDevice;
    std::string received;
    size_t receivedDuringTheWrite = 0;
    // Ends when the write has returned or the device has everything, whichever comes first.
    for (uint64_t number = 0; !written && atDevice.size() < toDevice.size(); ++number) {
        std::string step;
        while (step.size() < 200) step += std::to_string(number) + " from the device\n";
        // Cut to exactly 200 bytes. In step 0 the line has 18 characters, so 12 of them make 216
        // and the last is cut short. The step's number in the text makes a swapped or missing step
        // visible.
        step.resize(200);
        // Only what was really written is expected back at the end.
        if (device.writeAll(step)) sent += step;
        atDevice += device.receive(4096, 10);
        // Zero bytes and no time: it collects what the reader has handed over so far without
        // holding up the device.
        received += receiveFrom(link, 0, 0);
        // Tested after the bytes were taken, so the figure covers what came before the write's
        // end.
        if (!written) receivedDuringTheWrite = received.size();
        Sleep(10);
    }
    // The write may return while its last bytes are still on their way. When nothing is missing,
    // this asks for 0 bytes and returns at once.
    atDevice += device.receive(toDevice.size() - atDevice.size(), kDataWaitMs);
    writer.join();
    EXPECT_EQ(writeConsole, "");
    // A plain comparison, so that a failure prints a size and not half a megabyte of text.
    EXPECT_TRUE(atDevice == toDevice) << "the write arrives whole: " << atDevice.size() << " bytes";
    EXPECT_GE(receivedDuringTheWrite, 2000u) << "the reader read while the write was under way";
    received += receiveFrom(link, sent.size() - received.size(), kDataWaitMs);
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "what the device sent arrives, exactly and in order";
    ConsoleCapture quiet;
    link.disconnect();
}

TEST_F(WindowsLinkTest, AnUnpluggedDeviceIsSeenByTheReaderAsGone) {
    connectQuietly(kPortToUnpluggedDevice);
    // Drops the pauses of the connect, so that those checked at the end all belong to the time
    // after it.
    pauses.clear();
    // Started before the unplugging, so that the reader's message cannot slip past it.
    ConsoleCapture console;
    if (!test_ports::unplugPair(kPortToUnpluggedDevice, kDataWaitMs)) {
        GTEST_SKIP() << "no harness to unplug " << kPortToUnpluggedDevice << " (tests/testkit/wine_sandbox.py)";
    }
    ASSERT_TRUE(waitForLink(link, [](const LinkSnapshot& s) { return s.awaitingDevice; }, kDataWaitMs))
        << console.err();
    // Some attempts to open the name again, all in vain, and silent.
    ASSERT_TRUE(waitForLink(link, [&](const LinkSnapshot&) { return pauses.readerPauses().size() >= 6; }));
    // Six pauses later the link is still waiting, so the attempts in between have not made it give
    // up.
    ASSERT_TRUE(link.snapshot().awaitingDevice) << console.err();
    const std::string line = console.err();
    const std::string start = "useSerial:: Failed to clear comm error. Error code: ";
    ASSERT_EQ(line.rfind(start, 0), 0u) << line;
    // The first line end is also the last character, so the failure was reported once and the
    // retries added nothing.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    // The number is read up to the line end. Which code comes depends on the driver, so it is
    // checked by its meaning and not by its value.
    const uint32_t code = static_cast<uint32_t>(std::stoul(line.substr(start.size())));
    EXPECT_TRUE(platform.meansDeviceGone(code)) << "code " << code;
    EXPECT_EQ(console.out(), "");
    const LinkSnapshot waiting = link.snapshot();
    // The link still counts as connected while it has no port: this pairing is the state of
    // awaiting the device.
    EXPECT_TRUE(waiting.connected);
    EXPECT_EQ(waiting.port, serial::kNoPort);
    for (const uint32_t pause : pauses.readerPauses()) EXPECT_EQ(pause, 500u);
    // The retries are paced by the reader's own pauses, and the window is not held up by them.
    EXPECT_TRUE(pauses.windowSleeps().empty());
}

TEST(WindowsPlatform, DeviceGoneCodesAreTheUnpluggedOnes) {
    serial::WindowsSerialPlatform platform;
    for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND, ERROR_GEN_FAILURE, ERROR_NOT_READY,
                             ERROR_OPERATION_ABORTED, ERROR_DEVICE_REMOVED}) {
        EXPECT_TRUE(platform.meansDeviceGone(code)) << code;
    }
    // A missing name and a write that timed out are failures too, but they must not be taken for
    // an unplugged device.
    for (const DWORD code : {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_INVALID_HANDLE, ERROR_TIMEOUT}) {
        EXPECT_FALSE(platform.meansDeviceGone(code)) << code;
    }
}

}  // namespace

namespace {

// DTR and RTS through EscapeCommFunction. A pty has no modem lines: where Wine cannot
// set them on its COM port, the test says so and skips; on Windows it runs whole.
TEST_F(WindowsLinkTest, TheModemLinesAreSetByEscapeCommFunctionOrTheFailureIsOneLine) {
    connectQuietly(kPort);
    // Asked of the platform first, to learn whether this port can set its lines at all. The
    // arguments are DTR, then RTS.
    const bool set = platform.setModemLines(port(), false, true);
    if (!set && test_ports::runningUnderWine()) {
        // Kept before the link tries again, since its message has to name the same code.
        const uint32_t code = platform.lastErrorCode();
        ConsoleCapture console;
        link.setModemLines(false, true);
        EXPECT_EQ(console.err(), "useSerial:: Failed to set DTR and RTS on " + kPort +
                                     ". Error code: " + std::to_string(code) + "\n");
        EXPECT_TRUE(link.snapshot().connected) << "the link goes on";
        GTEST_SKIP() << "Wine cannot set the modem lines of a pty (EscapeCommFunction fails with " << code
                     << "); this runs on Windows";
    }
    ASSERT_TRUE(set) << platform.lastErrorCode();
    ConsoleCapture console;
    // Success prints nothing, so the line expected below comes from the reset alone.
    link.setModemLines(true, false);
    link.resetDevice();
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(console.out(), "useSerial:: Resetting the device: DTR off and RTS on for 100 ms\n");
}

}  // namespace
