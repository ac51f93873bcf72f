// The serial link on the Windows platform over virtual COM port pairs: the line
// settings the port is given, every byte value both ways, the waiting count, purging,
// a missing port, the write time-out and an unplugged device.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_device.h"
#include "console_capture.h"
#include "serial/serial_platform_fake.h"
#include "serial/serial_platform_windows.h"
#include "serial/use_serial.h"
#include "wine_detect.h"

namespace {

using test_ports::ComDevice;
using test_support::ConsoleCapture;
using Sleeps = std::vector<uint32_t>;

// The pairs of wine_sandbox.py: a port and its device, a device that never reads,
// and a device that is unplugged.
const std::string kPort = "COM1";
const std::string kDevice = "COM2";
const std::string kPortToDeafDevice = "COM3";
const std::string kPortToUnpluggedDevice = "COM5";
constexpr DWORD kDataWaitMs = 10000;

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

DCB lineBlock(serial::PortHandle port) {
    DCB block{};
    block.DCBlength = sizeof(block);
    EXPECT_TRUE(GetCommState(reinterpret_cast<HANDLE>(port), &block)) << GetLastError();
    return block;
}

class WindowsLinkTest : public ::testing::Test {
protected:
    void SetUp() override { useSerial::linkState = SerialLinkState{}; }
    void TearDown() override {
        if (useSerial::linkState.connected) {
            ConsoleCapture quiet;
            useSerial().disconnect();
        }
        useSerial::linkState = SerialLinkState{};
    }

    void connectQuietly(const std::string& name, int baudRate = 9600,
                        const SerialSettings& settings = SerialSettings{}) {
        ConsoleCapture quiet;
        useSerial(settings).connect(name, baudRate);
        ASSERT_TRUE(useSerial::linkState.connected) << quiet.out() << quiet.err();
    }

    // Waits until the open port has count bytes waiting.
    bool waitUntilWaiting(uint32_t count) {
        const uint64_t end = platform.nowMs() + kDataWaitMs;
        uint32_t waiting = 0;
        while (platform.countWaitingBytes(useSerial::linkState.portHandle, waiting) && waiting < count) {
            if (platform.nowMs() >= end) return false;
            platform.waitForInput(useSerial::linkState.portHandle, 50);
        }
        return waiting >= count;
    }

    std::string readAll(size_t count) {
        std::string received;
        char buffer[256];
        const uint64_t end = platform.nowMs() + kDataWaitMs;
        while (received.size() < count && platform.nowMs() < end) {
            useSerial::linkState.bytesRead = 0;
            if (!useSerial().readData(buffer, sizeof(buffer))) break;
            received.append(buffer, useSerial::linkState.bytesRead);
            if (useSerial::linkState.bytesRead == 0) platform.waitForInput(useSerial::linkState.portHandle, 50);
        }
        return received;
    }

    Sleeps sleeps;
    serial::WindowsSerialPlatform platform{serial::WindowsPlatformConfig{[this](uint32_t ms) { sleeps.push_back(ms); }}};
    serial::ScopedPlatform scoped{platform};
};

TEST_F(WindowsLinkTest, ConnectChangesOnlyRateAndFramingOfTheDriversBlock) {
    // Flow control set beforehand, as a driver may report it, must survive the connect.
    const serial::PortHandle probe = platform.openExclusive(kPort);
    ASSERT_NE(probe, serial::kNoPort);
    DCB preset = lineBlock(probe);
    preset.fOutxCtsFlow = TRUE;
    preset.fRtsControl = RTS_CONTROL_HANDSHAKE;
    preset.ByteSize = 7;
    preset.Parity = EVENPARITY;
    preset.StopBits = TWOSTOPBITS;
    ASSERT_TRUE(SetCommState(reinterpret_cast<HANDLE>(probe), &preset));
    const DCB before = lineBlock(probe);
    platform.close(probe);

    for (const int rate : {9600, 115200}) {
        SCOPED_TRACE(rate);
        sleeps.clear();
        {
            ConsoleCapture console;
            useSerial().connect(kPort, rate);
            EXPECT_EQ(console.err(), "useSerial:: Successfully connected to " + kPort + "\n");
            EXPECT_EQ(console.out(), "");
        }
        ASSERT_TRUE(useSerial::linkState.connected);
        const DCB block = lineBlock(useSerial::linkState.portHandle);
        EXPECT_EQ(block.BaudRate, static_cast<DWORD>(rate));
        EXPECT_EQ(block.ByteSize, 8);
        EXPECT_EQ(block.Parity, NOPARITY);
        EXPECT_EQ(block.StopBits, ONESTOPBIT);
        EXPECT_EQ(block.fOutxCtsFlow, before.fOutxCtsFlow) << "flow control is the driver's to keep";
        EXPECT_EQ(block.fRtsControl, before.fRtsControl);
        EXPECT_EQ(block.fDtrControl, before.fDtrControl);
        EXPECT_EQ(block.fOutX, before.fOutX);
        EXPECT_EQ(block.fInX, before.fInX);

        COMMTIMEOUTS limits{};
        ASSERT_TRUE(GetCommTimeouts(reinterpret_cast<HANDLE>(useSerial::linkState.portHandle), &limits));
        EXPECT_EQ(limits.ReadIntervalTimeout, 5000u);
        EXPECT_EQ(limits.ReadTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(limits.ReadTotalTimeoutConstant, 5000u);
        EXPECT_EQ(limits.WriteTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(limits.WriteTotalTimeoutConstant, 5000u);
        {
            ConsoleCapture console;
            useSerial().disconnect();
            EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from " + kPort + "\n");
        }
        EXPECT_EQ(sleeps, (Sleeps{1000, 100}));
    }

    // Put the line back as the other tests expect it.
    const serial::PortHandle reset = platform.openExclusive(kPort);
    ASSERT_NE(reset, serial::kNoPort);
    DCB plain = lineBlock(reset);
    plain.fOutxCtsFlow = FALSE;
    plain.fRtsControl = RTS_CONTROL_ENABLE;
    SetCommState(reinterpret_cast<HANDLE>(reset), &plain);
    platform.close(reset);
}

TEST_F(WindowsLinkTest, RatesWithoutAStandardConstantAreSetExactly) {
    if (test_ports::runningUnderWine()) {
        GTEST_SKIP() << "Wine sets every rate without a standard constant to 38400; this runs on Windows";
    }
    for (const int rate : {750, 31250, 74880, 250000}) {
        SCOPED_TRACE(rate);
        connectQuietly(kPort, rate);
        EXPECT_EQ(lineBlock(useSerial::linkState.portHandle).BaudRate, static_cast<DWORD>(rate));
        ConsoleCapture quiet;
        useSerial().disconnect();
    }
}

TEST_F(WindowsLinkTest, EveryByteValuePassesUnchangedBothWays) {
    connectQuietly(kPort, 115200);
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    const std::string bytes = allByteValues();

    ASSERT_TRUE(device.writeAll(bytes));
    EXPECT_EQ(readAll(bytes.size()), bytes);

    {
        ConsoleCapture console;
        useSerial().writeData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_EQ(device.receive(bytes.size(), kDataWaitMs), bytes);
    EXPECT_EQ(device.receive(1, 100), "") << "more than was sent";
}

TEST_F(WindowsLinkTest, TheWaitingCountIsWhatCameAndPurgingEmptiesIt) {
    connectQuietly(kPort);
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    const serial::PortHandle port = useSerial::linkState.portHandle;

    EXPECT_FALSE(platform.waitForInput(port, 30)) << "nothing was sent";
    ASSERT_TRUE(device.writeAll(std::string(300, 'x')));
    EXPECT_TRUE(platform.waitForInput(port, kDataWaitMs));
    ASSERT_TRUE(waitUntilWaiting(300));
    uint32_t waiting = 0;
    ASSERT_TRUE(platform.countWaitingBytes(port, waiting));
    EXPECT_EQ(waiting, 300u);

    // One read takes at most one less than the buffer holds; the rest waits.
    char buffer[256];
    ASSERT_TRUE(useSerial().readData(buffer, sizeof(buffer)));
    EXPECT_EQ(useSerial::linkState.bytesRead, 255u);
    EXPECT_EQ(buffer[255], '\0');
    ASSERT_TRUE(platform.countWaitingBytes(port, waiting));
    EXPECT_EQ(waiting, 45u);

    platform.purge(port);
    ASSERT_TRUE(platform.countWaitingBytes(port, waiting));
    EXPECT_EQ(waiting, 0u);
}

TEST_F(WindowsLinkTest, PausesDrainThePortAsBytesCome) {
    connectQuietly(kPort);
    ComDevice device(kDevice);
    ASSERT_TRUE(device.isOpen());
    const serial::PortHandle port = useSerial::linkState.portHandle;
    std::string drained;
    const auto drain = [&] {
        char buffer[256];
        if (useSerial().readData(buffer, sizeof(buffer))) drained.append(buffer, useSerial::linkState.bytesRead);
    };

    // With the sleep injected, the pause is the sleep and then one look at the port.
    ASSERT_TRUE(device.writeAll("early"));
    ASSERT_TRUE(waitUntilWaiting(5));
    sleeps.clear();
    platform.pauseWatching(port, 500, drain);
    EXPECT_EQ(sleeps, (Sleeps{500}));
    EXPECT_EQ(drained, "early");

    // A real pause: its whole length, with what comes read meanwhile.
    serial::WindowsSerialPlatform realTime;
    drained.clear();
    ASSERT_TRUE(device.writeAll("during"));
    const uint64_t start = realTime.nowMs();
    realTime.pauseWatching(port, 300, drain);
    EXPECT_GE(realTime.nowMs() - start, 300u);
    EXPECT_EQ(drained, "during");
}

TEST_F(WindowsLinkTest, AMissingPortFailsWithFileNotFound) {
    EXPECT_EQ(platform.openExclusive("COM9"), serial::kNoPort);
    EXPECT_EQ(platform.lastErrorCode(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    const std::string text = platform.errorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_last_not_of(" \t\r\n"), text.size() - 1) << "the line end is trimmed: [" << text << "]";
    EXPECT_EQ(platform.errorText(0x2000FFFFu), "Unknown error 536936447");

    ConsoleCapture console;
    useSerial().connect("COM9", 9600);
    EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_FALSE(useSerial::linkState.connected);
}

// A port that goes between the availability test and the open: the open's lines.
class VanishingPortPlatform : public serial::WindowsSerialPlatform {
public:
    serial::PortHandle openExclusive(const std::string& deviceName) override {
        return WindowsSerialPlatform::openExclusive(++opens == 1 ? kPort : deviceName);
    }
    int opens = 0;
};

TEST_F(WindowsLinkTest, AnOpenThatFailsTellsTheCodeAndTheSystemsText) {
    VanishingPortPlatform vanishing;
    vanishing.setSleepFunction([](uint32_t) {});
    serial::ScopedPlatform installed{vanishing};
    ConsoleCapture console;
    useSerial().connect("COM9", 9600);
    EXPECT_EQ(console.out(), "userSerial::Failed to open serial port with error code 2: " +
                                 vanishing.errorText(ERROR_FILE_NOT_FOUND) +
                                 "\nuserSerial::Failed to create handle to serial port: 2\n");
    EXPECT_EQ(console.err(), "");
    EXPECT_FALSE(useSerial::linkState.connected);
    EXPECT_EQ(useSerial::linkState.portHandle, serial::kNoPort);
}

TEST_F(WindowsLinkTest, ASecondOpenOfAHeldPortFails) {
    if (test_ports::runningUnderWine()) {
        GTEST_SKIP() << "Wine does not keep a second opener off a port opened with no sharing; this runs on Windows";
    }
    connectQuietly(kPort);
    EXPECT_EQ(platform.openExclusive(kPort), serial::kNoPort);
    EXPECT_EQ(platform.lastErrorCode(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    ConsoleCapture console;
    useSerial().connect(kPort, 9600);
    EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
}

TEST_F(WindowsLinkTest, AWriteThatTimesOutIsAFailedWrite) {
    SerialSettings shortWait;
    shortWait.writeTimeoutMs = 200;
    connectQuietly(kPortToDeafDevice, 9600, shortWait);
    // Far more than the ptys and socat buffer while nobody reads the other end.
    const std::string flood(8 * 1024 * 1024, 'w');

    const uint64_t start = platform.nowMs();
    EXPECT_FALSE(platform.write(useSerial::linkState.portHandle, flood.data(), static_cast<uint32_t>(flood.size())));
    EXPECT_EQ(platform.lastErrorCode(), static_cast<uint32_t>(ERROR_TIMEOUT));
    EXPECT_LT(platform.nowMs() - start, 4000u) << "the write time-out bounds the write";

    ConsoleCapture console;
    useSerial().writeData(flood.data(), static_cast<uint32_t>(flood.size()));
    EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
}

TEST_F(WindowsLinkTest, AnUnpluggedDeviceFailsTheStatusQueryAsGone) {
    connectQuietly(kPortToUnpluggedDevice);
    const serial::PortHandle port = useSerial::linkState.portHandle;
    uint32_t waiting = 0;
    ASSERT_TRUE(platform.countWaitingBytes(port, waiting));
    if (!test_ports::unplugPair(kPortToUnpluggedDevice, kDataWaitMs)) {
        GTEST_SKIP() << "no harness to unplug " << kPortToUnpluggedDevice << " (tests/windows/wine_sandbox.py)";
    }

    EXPECT_TRUE(platform.waitForInput(port, kDataWaitMs)) << "a gone device wakes the wait";
    EXPECT_FALSE(platform.countWaitingBytes(port, waiting));
    const uint32_t code = platform.lastErrorCode();
    EXPECT_TRUE(platform.meansDeviceGone(code)) << "code " << code;
    {
        ConsoleCapture console;
        char buffer[256];
        EXPECT_FALSE(useSerial().readData(buffer, sizeof(buffer)));
        EXPECT_EQ(console.err().rfind("useSerial:: Failed to clear comm error. Error code: " + std::to_string(code), 0),
                  0u)
            << console.err();
    }
}

TEST(WindowsPlatform, DeviceGoneCodesAreTheUnpluggedOnes) {
    serial::WindowsSerialPlatform platform;
    for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND, ERROR_GEN_FAILURE, ERROR_NOT_READY,
                             ERROR_OPERATION_ABORTED, ERROR_DEVICE_REMOVED}) {
        EXPECT_TRUE(platform.meansDeviceGone(code)) << code;
    }
    for (const DWORD code : {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_INVALID_HANDLE, ERROR_TIMEOUT}) {
        EXPECT_FALSE(platform.meansDeviceGone(code)) << code;
    }
}

}  // namespace
