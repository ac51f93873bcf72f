// The link's logic against the scripted platform: every outcome's console line, the
// state it leaves and the pauses it asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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

class FakeLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        useSerial::linkState = SerialLinkState{};
        fake.addDevice("COM3", "USB Serial Device (COM3)");
        fake.addDevice("COM4", "USB Serial Device (COM4)");
    }
    void TearDown() override { useSerial::linkState = SerialLinkState{}; }

    void connectQuietly(const std::string& name) {
        ConsoleCapture quiet;
        useSerial().connect(name, 9600);
        ASSERT_TRUE(useSerial::linkState.connected);
    }
    bool availableQuietly(const std::string& name) {
        ConsoleCapture quiet;
        return useSerial().isPortAvailable(name);
    }

    FakeSerialPlatform fake;
    serial::ScopedPlatform scoped{fake};
};

struct ConnectFailure {
    const char* what;
    std::string name;
    std::function<void(FakeSerialPlatform&)> script;
    std::string out;
    std::string err;
    std::string portName;
};

TEST(FakeLinkConnect, EachFailureLogsItsLineAndLeavesTheDeviceFree) {
    const std::vector<ConnectFailure> cases = {
        {"no such device", "COM9", [](FakeSerialPlatform&) {}, "",
         "useSerial:: Selected COM port is already in use\n", ""},
        {"open fails", "COM3", [](FakeSerialPlatform& f) { f.failNth(PlatformOp::OpenExclusive, 2, 16); },
         "userSerial::Failed to open serial port with error code 16: Device or resource busy\n", "", "COM3"},
        {"open fails, file not found",
         "COM3", [](FakeSerialPlatform& f) { f.failNth(PlatformOp::OpenExclusive, 2, 2); },
         "userSerial::Failed to open serial port with error code 2: No such file or directory\n"
         "userSerial::Failed to create handle to serial port: 2\n",
         "", "COM3"},
        {"open fails with a code without text",
         "COM3", [](FakeSerialPlatform& f) { f.failNth(PlatformOp::OpenExclusive, 2, 4242); },
         "userSerial::Failed to open serial port with error code 4242: Unknown error 4242\n", "", "COM3"},
        {"settings unreadable", "COM3", [](FakeSerialPlatform& f) { f.failNext(PlatformOp::ReadLineSettings, 5); }, "",
         "useSerial:: Failed to get serial port parameters for port COM3\n", "COM3"},
        {"settings refused", "COM3", [](FakeSerialPlatform& f) { f.failNext(PlatformOp::ApplyLineSettings, 22); }, "",
         "useSerial:: Failed to set serial port parameters for port COM3\n", "COM3"},
        {"time-outs refused", "COM3", [](FakeSerialPlatform& f) { f.failNext(PlatformOp::ApplyTimeouts, 22); }, "",
         "useSerial:: Failed to set serial port timeouts for port COM3\n", "COM3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSerialPlatform platform;
        serial::ScopedPlatform scope(platform);
        platform.addDevice("COM3", "USB Serial Device (COM3)");
        platform.setErrorText(2, "No such file or directory");
        platform.setErrorText(16, "Device or resource busy");
        c.script(platform);
        useSerial::linkState = SerialLinkState{};
        {
            ConsoleCapture console;
            useSerial().connect(c.name, 9600);
            EXPECT_EQ(console.out(), c.out);
            EXPECT_EQ(console.err(), c.err);
        }
        EXPECT_FALSE(useSerial::linkState.connected);
        EXPECT_EQ(useSerial::linkState.portHandle, serial::kNoPort);
        EXPECT_EQ(useSerial::linkState.portName, c.portName);
        EXPECT_TRUE(platform.sleeps().empty());
        EXPECT_FALSE(platform.isOpen("COM3"));
        ConsoleCapture quiet;
        EXPECT_TRUE(useSerial().isPortAvailable("COM3"));
    }
    useSerial::linkState = SerialLinkState{};
}

TEST_F(FakeLinkTest, SuccessfulConnectConfiguresPurgesAndPausesOneSecond) {
    ConsoleCapture console;
    useSerial().connect("COM3", 74880);
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM3\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_TRUE(useSerial::linkState.connected);
    EXPECT_NE(useSerial::linkState.portHandle, serial::kNoPort);
    EXPECT_EQ(useSerial::linkState.portName, "COM3");
    EXPECT_TRUE(fake.isOpen("COM3"));
    EXPECT_EQ(fake.sleeps(), Sleeps{1000});
    EXPECT_EQ(fake.calls(), (Ops{PlatformOp::OpenExclusive, PlatformOp::Close, PlatformOp::OpenExclusive,
                                 PlatformOp::ReadLineSettings, PlatformOp::ApplyLineSettings,
                                 PlatformOp::ApplyTimeouts, PlatformOp::Purge}));
    EXPECT_TRUE(configuredAsConnectDoes(fake, 74880));
}

TEST_F(FakeLinkTest, ConnectToTheOpenPortIsRefusedAndChangesNothing) {
    connectQuietly("COM3");
    const SerialLinkState before = useSerial::linkState;
    ConsoleCapture console;
    useSerial().connect("COM3", 115200);
    EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_TRUE(useSerial::linkState.connected);
    EXPECT_EQ(useSerial::linkState.portHandle, before.portHandle);
    EXPECT_EQ(useSerial::linkState.portName, "COM3");
    EXPECT_TRUE(fake.isOpen("COM3"));
}

TEST_F(FakeLinkTest, ConnectToASecondFreePortOnlyProbesIt) {
    connectQuietly("COM3");
    const serial::PortHandle first = useSerial::linkState.portHandle;
    const size_t callsBefore = fake.calls().size();
    {
        ConsoleCapture console;
        useSerial().connect("COM4", 9600);
        EXPECT_EQ(console.out(), "");
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_EQ(Ops(fake.calls().begin() + static_cast<long>(callsBefore), fake.calls().end()),
              (Ops{PlatformOp::OpenExclusive, PlatformOp::Close}));
    EXPECT_FALSE(fake.isOpen("COM4"));
    EXPECT_TRUE(fake.isOpen("COM3"));
    EXPECT_EQ(useSerial::linkState.portHandle, first);
    EXPECT_EQ(useSerial::linkState.portName, "COM3");

    ConsoleCapture console;
    useSerial().disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM3\n");
    EXPECT_FALSE(fake.isOpen("COM3"));
}

TEST_F(FakeLinkTest, DisconnectWithoutAPortPausesThenSaysSo) {
    ConsoleCapture console;
    useSerial().disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Can't disconnect if not connected\n");
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(fake.sleeps(), Sleeps{100});
    EXPECT_EQ(fake.calls(), Ops{PlatformOp::Purge});
    EXPECT_FALSE(useSerial::linkState.connected);
    EXPECT_EQ(useSerial::linkState.portHandle, serial::kNoPort);
}

TEST_F(FakeLinkTest, DisconnectClosesThePortAndASecondOneSaysNotConnected) {
    connectQuietly("COM3");
    {
        ConsoleCapture console;
        useSerial().disconnect();
        EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from COM3\n");
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_FALSE(useSerial::linkState.connected);
    EXPECT_EQ(useSerial::linkState.portHandle, serial::kNoPort);
    EXPECT_FALSE(fake.isOpen("COM3"));
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 100}));
    // The purge comes before the close, while the port is still there.
    const Ops& calls = fake.calls();
    EXPECT_EQ(Ops(calls.end() - 2, calls.end()), (Ops{PlatformOp::Purge, PlatformOp::Close}));

    ConsoleCapture console;
    useSerial().disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Can't disconnect if not connected\n");
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 100, 100}));
}

TEST_F(FakeLinkTest, FailedCloseLeavesTheLinkClosedSoItCanConnectAgain) {
    connectQuietly("COM3");
    fake.failNext(PlatformOp::Close, 9);
    {
        ConsoleCapture console;
        useSerial().disconnect();
        EXPECT_EQ(console.out(), "Error closing serial port: 9\n");
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_FALSE(useSerial::linkState.connected);
    EXPECT_EQ(useSerial::linkState.portHandle, serial::kNoPort);

    char buffer[8] = "xxxxxxx";
    EXPECT_TRUE(useSerial().readData(buffer, sizeof buffer));

    ConsoleCapture console;
    useSerial().connect("COM3", 9600);
    EXPECT_EQ(console.err(), "useSerial:: Successfully connected to COM3\n");
    EXPECT_TRUE(useSerial::linkState.connected);
}

TEST_F(FakeLinkTest, WithNoPortOpenReadAndWriteDoNothing) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    useSerial::linkState.bytesRead = 7;
    fake.queueInput("hello");
    ConsoleCapture console;
    EXPECT_TRUE(useSerial().readData(buffer, sizeof buffer));
    useSerial().writeData("hi", 2);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(useSerial::linkState.bytesRead, 7u);
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(console.out() + console.err(), "");
}

TEST_F(FakeLinkTest, NothingWaitingLeavesBufferAndCountAsTheyWere) {
    connectQuietly("COM3");
    fake.queueInput("abc");
    char buffer[8] = {};
    ASSERT_TRUE(useSerial().readData(buffer, sizeof buffer));
    ASSERT_EQ(useSerial::linkState.bytesRead, 3u);
    std::memcpy(buffer, "zzzzzzz", 8);
    EXPECT_TRUE(useSerial().readData(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), "zzzzzzz");
    EXPECT_EQ(useSerial::linkState.bytesRead, 3u);
}

TEST_F(FakeLinkTest, FailedStatusQueryLogsPausesAndLeavesTheBuffer) {
    connectQuietly("COM3");
    fake.queueInput("abc");
    fake.failNext(PlatformOp::CountWaitingBytes, 5);
    useSerial::linkState.bytesRead = 4;
    char buffer[4] = {'w', 'x', 'y', 'z'};
    ConsoleCapture console;
    EXPECT_FALSE(useSerial().readData(buffer, sizeof buffer));
    EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 5\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(fake.sleeps(), (Sleeps{1000, 500}));
    EXPECT_EQ(std::string(buffer, 4), "wxyz");
    EXPECT_EQ(useSerial::linkState.bytesRead, 4u);
    EXPECT_EQ(fake.callCount(PlatformOp::Read), 0u);
}

TEST_F(FakeLinkTest, FailedReadLogsWithoutAPause) {
    connectQuietly("COM3");
    fake.queueInput("abc");
    fake.failNext(PlatformOp::Read, 995);
    char buffer[4] = {'w', 'x', 'y', 'z'};
    ConsoleCapture console;
    EXPECT_FALSE(useSerial().readData(buffer, sizeof buffer));
    EXPECT_EQ(console.err(), "useSerialData:: Failed to read from serial port. Error code: 995\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(fake.sleeps(), Sleeps{1000});
}

TEST_F(FakeLinkTest, ReadNeverAsksForMoreThanFitsBeforeTheTerminator) {
    connectQuietly("COM3");
    fake.queueInput(std::string("a\0b\r\nc", 6));
    char buffer[5];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_TRUE(useSerial().readData(buffer, sizeof buffer));
    EXPECT_EQ(useSerial::linkState.bytesRead, 4u);
    EXPECT_EQ(std::string(buffer, 5), std::string("a\0b\r\0", 5));
    ASSERT_TRUE(useSerial().readData(buffer, sizeof buffer));
    EXPECT_EQ(useSerial::linkState.bytesRead, 2u);
    EXPECT_EQ(std::string(buffer, 3), std::string("\nc\0", 3));
}

TEST_F(FakeLinkTest, WriteSendsTheBytesAndAFailureIsLoggedWithoutACode) {
    connectQuietly("COM3");
    {
        ConsoleCapture console;
        useSerial().writeData("AT\r\n", 4);
        useSerial().writeData("", 0);
        EXPECT_EQ(console.out() + console.err(), "");
    }
    EXPECT_EQ(fake.written(), "AT\r\n");
    EXPECT_EQ(fake.callCount(PlatformOp::Write), 2u);

    fake.failNext(PlatformOp::Write, 110);
    ConsoleCapture console;
    useSerial().writeData("lost", 4);
    EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(fake.written(), "AT\r\n");
    EXPECT_EQ(fake.callCount(PlatformOp::Write), 3u);
}

}  // namespace
