// The link on the Linux platform, over socat pty pairs: rates, raw bytes both ways,
// polling reads, exclusivity against other processes, an unplug and a stalled write.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "console_capture.h"
#include "device_end.h"
#include "serial/serial_platform_fake.h"
#include "serial/serial_platform_linux.h"
#include "serial/use_serial.h"
#include "socat_pair.h"
#include "temp_dir.h"
#include "termios2_probe.h"

namespace {

using test_support::ChildProcess;
using test_support::ConsoleCapture;
using test_support::DeviceEnd;
using Sleeps = std::vector<uint32_t>;
using Clock = std::chrono::steady_clock;

constexpr int kDataWaitMs = 3000;

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Leaves the port end in a terminal's usual cooked mode, with RTS/CTS on, so that a
// connect must really make it raw.
void cookPortEnd(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios line{};
    if (fd >= 0 && tcgetattr(fd, &line) == 0) {
        line.c_iflag |= ICRNL | IXON | IXOFF;
        line.c_oflag |= OPOST | ONLCR;
        line.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        line.c_cflag |= CRTSCTS;
        line.c_cc[VMIN] = 1;
        tcsetattr(fd, TCSANOW, &line);
    }
    if (fd >= 0) close(fd);
}

uint32_t waitingAt(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 ? static_cast<uint32_t>(count) : 0;
}

// Waits until the port has received count bytes, so that one readData sees them all.
bool waitUntilWaiting(int fd, uint32_t count) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDataWaitMs);
    while (waitingAt(fd) < count) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PtyLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(pair.ready()) << "socat did not start: " << pair.log();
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
        settings.lockDirs = {lockDir()};
        settings.sleep = [this](uint32_t ms) { sleeps.push_back(ms); };
        return settings;
    }
    std::string lockDir() const { return dir.path(); }

    void connectQuietly(int baudRate = 9600, const SerialSettings& settings = SerialSettings{}) {
        ConsoleCapture quiet;
        useSerial(settings).connect(pair.portPath(), baudRate);
        ASSERT_TRUE(useSerial::linkState.connected) << quiet.out() << quiet.err();
    }

    test_support::TempDir dir;
    test_support::SocatPair pair{dir.path()};
    std::vector<uint32_t> sleeps;
    serial::LinuxSerialPlatform platform{config()};
    serial::ScopedPlatform scoped{platform};
};

TEST_F(PtyLinkTest, ConnectSetsTheExactRateOnARawLine) {
    for (const int rate : {9600, 115200, 750, 31250, 74880, 250000}) {
        SCOPED_TRACE(rate);
        cookPortEnd(pair.portPath());
        sleeps.clear();
        {
            ConsoleCapture console;
            useSerial().connect(pair.portPath(), rate);
            EXPECT_EQ(console.err(), "useSerial:: Successfully connected to " + pair.portPath() + "\n");
            EXPECT_EQ(console.out(), "");
        }
        ASSERT_TRUE(useSerial::linkState.connected);
        const int fd = useSerial::linkState.portHandle;
        EXPECT_EQ(serial_test::lineRate(fd), static_cast<uint32_t>(rate));
        EXPECT_EQ(serial_test::rawLineFaults(fd), "");
        EXPECT_TRUE(serial_test::hardwareFlowControl(fd)) << "flow control is the driver's to keep";
        {
            ConsoleCapture console;
            useSerial().disconnect();
            EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from " + pair.portPath() + "\n");
        }
        EXPECT_EQ(sleeps, (Sleeps{1000, 100}));
    }
}

TEST_F(PtyLinkTest, EveryByteValuePassesUnchangedBothWays) {
    cookPortEnd(pair.portPath());
    connectQuietly();
    DeviceEnd device(pair.devicePath());
    ASSERT_GE(device.fd(), 0);
    const std::string bytes = allByteValues();

    ASSERT_TRUE(device.writeAll(bytes, kDataWaitMs));
    std::string received;
    useSerial link;
    char buffer[256];
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDataWaitMs);
    while (received.size() < bytes.size() && Clock::now() < deadline) {
        ASSERT_TRUE(link.readData(buffer, sizeof buffer));
        if (useSerial::linkState.bytesRead > 0) received.append(buffer, useSerial::linkState.bytesRead);
        useSerial::linkState.bytesRead = 0;
    }
    EXPECT_EQ(received, bytes);

    {
        ConsoleCapture console;
        link.writeData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(console.err(), "");
    }
    EXPECT_EQ(device.receive(bytes.size(), kDataWaitMs), bytes);
}

TEST_F(PtyLinkTest, ReadDataTakesWhatIsWaitingUpToOneLessThanItsCapacity) {
    connectQuietly();
    DeviceEnd device(pair.devicePath());
    ASSERT_GE(device.fd(), 0);
    const int port = useSerial::linkState.portHandle;
    useSerial link;

    for (const size_t waiting : {size_t{10}, size_t{255}, size_t{300}}) {
        SCOPED_TRACE(waiting);
        std::string sent;
        for (size_t i = 0; i < waiting; ++i) sent.push_back(static_cast<char>('A' + i % 26));
        ASSERT_TRUE(device.writeAll(sent, kDataWaitMs));
        ASSERT_TRUE(waitUntilWaiting(port, static_cast<uint32_t>(waiting)));

        char buffer[257];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_TRUE(link.readData(buffer, 256));
        const size_t first = std::min<size_t>(waiting, 255);
        EXPECT_EQ(useSerial::linkState.bytesRead, first);
        EXPECT_EQ(std::string(buffer, first), sent.substr(0, first));
        EXPECT_EQ(buffer[first], '\0');
        EXPECT_EQ(buffer[256], '#');
        if (waiting > 255) {
            ASSERT_TRUE(link.readData(buffer, 256));
            EXPECT_EQ(useSerial::linkState.bytesRead, waiting - 255);
            EXPECT_EQ(std::string(buffer, waiting - 255), sent.substr(255));
            EXPECT_EQ(buffer[waiting - 255], '\0');
        }
        EXPECT_EQ(waitingAt(port), 0u);
    }

    ConsoleCapture console;
    link.writeData("", 0);
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(waitingAt(device.fd()), 0u);
}

TEST_F(PtyLinkTest, SecondConnectToTheOpenPortIsRefused) {
    connectQuietly();
    const int fd = useSerial::linkState.portHandle;
    ConsoleCapture console;
    useSerial().connect(pair.portPath(), 115200);
    EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_TRUE(useSerial::linkState.connected);
    EXPECT_EQ(useSerial::linkState.portHandle, fd);
    EXPECT_EQ(serial_test::lineRate(fd), 9600u);
}

TEST_F(PtyLinkTest, PortHeldByAnotherProcessWithFlockIsRefused) {
    ChildProcess holder({"flock", "-n", pair.portPath(), "sh", "-c", "echo held; exec sleep 30"});
    ASSERT_TRUE(holder.waitForOutput("held", 5000)) << holder.output();
    {
        ConsoleCapture console;
        useSerial().connect(pair.portPath(), 9600);
        EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_FALSE(useSerial::linkState.connected);

    holder.stop();
    connectQuietly();
}

TEST_F(PtyLinkTest, WhileConnectedAnotherProcessCannotTakeTheFlock) {
    connectQuietly();
    ChildProcess contender({"flock", "-n", "-E", "75", pair.portPath(), "true"});
    const int status = contender.waitForExit(5000);
    // As root the open gets through TIOCEXCL and the lock refuses; otherwise the open itself fails.
    if (geteuid() == 0) {
        EXPECT_EQ(status, 75) << contender.output();
    } else {
        EXPECT_NE(status, 0) << contender.output();
    }
}

TEST_F(PtyLinkTest, UucpLockOfALiveProcessKeepsThePortOffLimitsAndAStaleOneDoesNot) {
    std::string pidMax;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;  // no process has this id
    const struct {
        std::string content;
        bool refused;
    } cases[] = {
        {"      " + std::to_string(getpid()) + "\n", true},
        {"      " + pidMax + "\n", false},
        {"not a process id\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(lockDir() + "/LCK..port") << c.content;
        ConsoleCapture console;
        EXPECT_EQ(useSerial().isPortAvailable(pair.portPath()), !c.refused);
        EXPECT_EQ(console.err(), c.refused ? "useSerial:: Selected COM port is already in use\n" : "");
    }
}

TEST_F(PtyLinkTest, UnplugFailsTheStatusQueryAndDisconnectStillCloses) {
    connectQuietly();
    pair.unplug();
    sleeps.clear();
    char buffer[256];
    buffer[0] = '#';
    {
        ConsoleCapture console;
        EXPECT_FALSE(useSerial().readData(buffer, sizeof buffer));
        EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 5\n");
    }
    EXPECT_EQ(sleeps, Sleeps{500});
    EXPECT_EQ(buffer[0], '#');

    ConsoleCapture console;
    useSerial().disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from " + pair.portPath() + "\n");
    EXPECT_FALSE(useSerial::linkState.connected);
}

TEST_F(PtyLinkTest, OnlyTerminalsAndKnownNamesOpen) {
    const std::string plainFile = dir.path() + "/not-a-tty";
    std::ofstream(plainFile) << "x";
    const struct {
        std::string name;
        uint32_t code;
    } cases[] = {{plainFile, ENOTTY}, {"COM1", ENOENT}, {"port", ENOENT}, {dir.path() + "/missing", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform.openExclusive(c.name), serial::kNoPort);
        EXPECT_EQ(platform.lastErrorCode(), c.code);
    }
}

TEST(PtyWriteTimeout, WriteToAPortWhoseOtherSideNeverReadsFailsAfterTheTimeout) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    char slavePath[128];
    ASSERT_EQ(ptsname_r(master, slavePath, sizeof slavePath), 0);

    test_support::TempDir locks;
    serial::LinuxPlatformConfig config;
    config.lockDirs = {locks.path()};
    config.sleep = [](uint32_t) {};
    serial::LinuxSerialPlatform platform(config);
    serial::ScopedPlatform scoped(platform);
    useSerial::linkState = SerialLinkState{};
    SerialSettings settings;
    settings.writeTimeoutMs = 200;
    useSerial link(settings);
    {
        ConsoleCapture quiet;
        link.connect(slavePath, 9600);
    }
    ASSERT_TRUE(useSerial::linkState.connected);

    const std::string flood(4 << 20, 'x');
    const auto started = Clock::now();
    {
        ConsoleCapture console;
        link.writeData(flood.data(), static_cast<uint32_t>(flood.size()));
        EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    EXPECT_GE(elapsed, 190);
    EXPECT_LT(elapsed, 3000);

    ConsoleCapture quiet;
    link.disconnect();
    useSerial::linkState = SerialLinkState{};
    close(master);
}

}  // namespace
