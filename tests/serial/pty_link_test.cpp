// The link on the Linux platform, over socat pty pairs: rates, raw bytes both ways,
// what the reader hands over, exclusivity against other processes, an unplug, a
// stalled write, and reading on while a write waits.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "console_capture.h"
#include "device_end.h"
#include "linux_link.h"
#include "serial/transports/serial_platform_linux.h"
#include "serial/link/use_serial.h"
#include "socat_pair.h"
#include "temp_dir.h"
#include "termios2_probe.h"

namespace {

using test_support::ChildProcess;
using test_support::ConsoleCapture;
using test_support::DeviceEnd;
using test_support::receiveFrom;
using test_support::waitingAt;
using test_support::waitForLink;
using Sleeps = std::vector<uint32_t>;
using Clock = std::chrono::steady_clock;

// An upper limit, not a delay: waitUntilWaiting returns as soon as the bytes are there and fails
// only when this has run out.
constexpr int kDataWaitMs = 3000;

// The set includes NUL, CR, LF, Ctrl-C and the XON and XOFF characters, which a cooked terminal
// would translate, act on or swallow. The counter is an int because an 8-bit one could never reach
// 256 to end the loop.
std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Leaves the port end in a terminal's usual cooked mode, with RTS/CTS on, so that a
// connect must really make it raw.
void cookPortEnd(const std::string& path) {
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK keeps
    // the open from waiting for a carrier.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios line{};
    if (fd >= 0 && tcgetattr(fd, &line) == 0) {
        // Each flag breaks raw transfer in its own way: ICRNL turns CR into LF, OPOST with ONLCR
        // sends LF as CR LF, ICANON holds input back until a line is complete, ECHO sends input
        // back, and ISIG and IXON take control characters out of the data.
        line.c_iflag |= ICRNL | IXON | IXOFF;
        line.c_oflag |= OPOST | ONLCR;
        line.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        line.c_cflag |= CRTSCTS;
        line.c_cc[VMIN] = 1;
        tcsetattr(fd, TCSANOW, &line);
    }
    if (fd >= 0) close(fd);
}

// Until the port has received count bytes, so that one look at it sees them all.
bool waitUntilWaiting(int fd, uint32_t count) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDataWaitMs);
    while (waitingAt(fd) < count) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// On this platform the port number is the file descriptor itself, so the probes can look at the
// very line the link uses. It is meaningful only while the port is open; otherwise it is kNoPort.
int portOf(const useSerial& link) { return static_cast<int>(link.snapshot().port); }

// Joins a socat pair, a platform with observable waits and a link. The order of the members
// matters: config() runs while the platform is being built and uses the directory and the pause
// recorder, so both must exist by then. The link comes last and is destroyed before the platform
// it refers to.
class PtyLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(pair.ready()) << "socat did not start: " << pair.log();
    }
    void TearDown() override {
        // A test that failed with the gate closed would leave the reader held there, so it is let
        // go before the link is disconnected.
        platform.openGate();
        if (link.snapshot().connected) {
            ConsoleCapture quiet;
            link.disconnect();
        }
    }

    serial::LinuxPlatformConfig config() {
        serial::LinuxPlatformConfig settings;
        // Lock files are looked for in the test's own directory, so those of the machine have no
        // influence and a test can plant its own.
        settings.lockDirs = {lockDir()};
        // The recorder supplies the sleep function, which lets tests check each pause and tell the
        // reader's from the window's.
        settings.sleep = pauses.sleep();
        return settings;
    }
    std::string lockDir() const { return dir.path(); }

    void connectQuietly(int baudRate = 9600) {
        ConsoleCapture quiet;
        link.connect(pair.portPath(), baudRate);
        ASSERT_TRUE(link.snapshot().connected) << quiet.out() << quiet.err();
    }

    test_support::TempDir dir;
    test_support::SocatPair pair{dir.path()};
    test_support::PauseRecorder pauses;
    test_support::ObservedLinuxPlatform platform{config()};
    useSerial link{platform};
};

TEST_F(PtyLinkTest, ConnectSetsTheExactRateOnARawLine) {
    // 750, 31250, 74880 and 250000 have no B constant in termios, so they can only be set as plain
    // numbers; 9600 and 115200 have one.
    for (const int rate : {9600, 115200, 750, 31250, 74880, 250000}) {
        SCOPED_TRACE(rate);
        // Cooked anew for each rate, as the round before has made the line raw.
        cookPortEnd(pair.portPath());
        // The check at the end of the round then sees only this round's connect and disconnect.
        pauses.clear();
        {
            ConsoleCapture console;
            link.connect(pair.portPath(), rate);
            EXPECT_EQ(console.err(), "useSerial:: Successfully connected to " + pair.portPath() + "\n");
            EXPECT_EQ(console.out(), "");
        }
        ASSERT_TRUE(link.snapshot().connected);
        // Taken while connected; after the disconnect below, the descriptor no longer belongs to
        // the link.
        const int fd = portOf(link);
        EXPECT_EQ(serial_test::lineRate(fd), static_cast<uint32_t>(rate));
        EXPECT_EQ(serial_test::rawLineFaults(fd), "");
        EXPECT_FALSE(serial_test::hardwareFlowControl(fd)) << "no flow control unless chosen";
        {
            ConsoleCapture console;
            link.disconnect();
            EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from " + pair.portPath() + "\n");
            EXPECT_EQ(console.err(), "");
        }
        EXPECT_EQ(pauses.windowSleeps(), (Sleeps{1000, 100}));
        EXPECT_EQ(pauses.readerPauses(), Sleeps{}) << "a silent line gives the reader nothing to pause for";
    }
}

constexpr auto framing = serial::LineSettings::framing;

// A pty keeps the stop bits, PARODD, CMSPAR and the flow control as set; it forces 8
// data bits and clears PARENB, so those two come back refused, truthfully.
TEST_F(PtyLinkTest, FramingAndFlowControlChangeOnTheOpenPortAndReadBack) {
    connectQuietly(115200);
    const int fd = portOf(link);
    // Only these bits are compared, so other control flags, such as the receiver enable, cannot
    // upset the test.
    const uint32_t kept = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    // Each row is applied on top of the one before, so flags must be cleared as well as set: the
    // second has to drop CSTOPB, the third CRTSCTS, and the fourth CSTOPB and both software flow
    // flags.
    const struct {
        serial::LineSettings line;
        uint32_t cflags;  // of those kept
        uint32_t iflags;  // IXON, IXOFF
        const char* text;
    } taken[] = {
        {framing(8, serial::kParityNone, serial::kStopBitsTwo, serial::kFlowNone), CS8 | CSTOPB, 0,
         "115200 baud 8N2, no flow control"},
        {framing(8, serial::kParityNone, serial::kStopBitsOne, serial::kFlowHardware), CS8 | CRTSCTS, 0,
         "115200 baud 8N1, RTS/CTS flow control"},
        {framing(8, serial::kParityNone, serial::kStopBitsTwo, serial::kFlowSoftware), CS8 | CSTOPB, IXON | IXOFF,
         "115200 baud 8N2, XON/XOFF flow control"},
        {framing(8, serial::kParityNone, serial::kStopBitsOne, serial::kFlowNone), CS8, 0,
         "115200 baud 8N1, no flow control"},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.text);
        ConsoleCapture console;
        link.setFraming(c.line);
        EXPECT_EQ(console.out(), "useSerial:: Set " + pair.portPath() + " to " + c.text + "\n");
        EXPECT_EQ(console.err(), "");
        EXPECT_EQ(serial_test::controlFlags(fd) & kept, c.cflags);
        // Software flow control lives in the input flags, so it needs a look of its own beside the
        // control flags.
        EXPECT_EQ(serial_test::inputFlags(fd) & (IXON | IXOFF), c.iflags);
        EXPECT_EQ(serial_test::lineRate(fd), 115200u);
        // The link's own record must agree with what the descriptor reports, since later messages
        // and changes build on it.
        EXPECT_TRUE(link.lineSettings().sameFraming(c.line));
    }

    // The state to fall back to differs from 8N1 without flow control, so staying at it cannot be
    // mistaken for a reset to plain settings.
    link.setFraming(framing(8, serial::kParityNone, serial::kStopBitsTwo, serial::kFlowHardware));
    // The pty forces 8 data bits and clears parity, which rules out the first two rows. For the
    // third, termios has a flag for two stop bits but none for one and a half.
    const struct {
        serial::LineSettings line;
        const char* text;
    } refused[] = {
        {framing(7, serial::kParityNone, serial::kStopBitsTwo, serial::kFlowHardware), "7N2, RTS/CTS"},
        {framing(8, serial::kParityEven, serial::kStopBitsOne, serial::kFlowNone), "8E1, no flow control"},
        {framing(8, serial::kParityNone, serial::kStopBitsOneAndHalf, serial::kFlowNone), "8N1.5, no flow control"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        ConsoleCapture console;
        link.setFraming(c.line);
        EXPECT_EQ(console.out(), "");
        // The message is checked by its two ends, first what was asked for and then the reason and
        // the settings that remain.
        EXPECT_NE(console.err().find("useSerial:: Failed to set " + pair.portPath() + " to 115200 baud " + c.text),
                  std::string::npos)
            << console.err();
        EXPECT_NE(console.err().find(": Invalid argument (error 22); it stays at 115200 baud 8N2, RTS/CTS flow "
                                     "control\n"),
                  std::string::npos)
            << console.err();
        // The 8E1 row also asks for one stop bit and no flow control, which a pty would accept.
        // CSTOPB and CRTSCTS must still be set, so a refused change may not be left half applied.
        EXPECT_EQ(serial_test::controlFlags(fd) & kept, CS8 | CSTOPB | CRTSCTS) << "the line as it was";
        EXPECT_TRUE(link.lineSettings().sameFraming(
            framing(8, serial::kParityNone, serial::kStopBitsTwo, serial::kFlowHardware)));
    }
}

TEST_F(PtyLinkTest, ANewRateAppliesToTheOpenPortAtOnce) {
    connectQuietly(9600);
    ConsoleCapture console;
    // No disconnect comes between, so the new rate has to reach the descriptor that is already
    // open.
    link.setBaudRate(250000);
    EXPECT_EQ(console.out(), "useSerial:: Set " + pair.portPath() + " to 250000 baud 8N1, no flow control\n");
    EXPECT_EQ(serial_test::lineRate(portOf(link)), 250000u);
    EXPECT_EQ(link.lineSettings().baudRate, 250000u);
}

TEST_F(PtyLinkTest, EveryByteValuePassesUnchangedBothWays) {
    // Starts from a line that would alter many of these bytes, so the test passes only if connect
    // really made it raw.
    cookPortEnd(pair.portPath());
    connectQuietly();
    DeviceEnd device(pair.devicePath());
    ASSERT_GE(device.fd(), 0);
    const std::string bytes = allByteValues();

    ASSERT_TRUE(device.writeAll(bytes, kDataWaitMs));
    EXPECT_EQ(receiveFrom(link, bytes.size(), kDataWaitMs), bytes);

    {
        ConsoleCapture console;
        link.writeData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(console.err(), "");
    }
    // Had ECHO stayed on at the port end, the bytes sent earlier would have come back to the
    // device and would stand ahead of these.
    EXPECT_EQ(device.receive(bytes.size(), kDataWaitMs), bytes);
    // One byte is asked for and none should come, so this looks for 100 ms for strays.
    EXPECT_EQ(receiveFrom(link, 1, 100), "") << "nothing came back that was not sent";
}

// The reader takes what waits in one read, whole: no cap, nothing added, nothing left.
TEST_F(PtyLinkTest, TheReaderHandsOverEverythingWaitingAsOneChunk) {
    connectQuietly();
    DeviceEnd device(pair.devicePath());
    ASSERT_GE(device.fd(), 0);
    const int port = portOf(link);

    // Up to what the tty layer holds for one read (4095 bytes).
    for (const size_t waiting : {size_t{1}, size_t{255}, size_t{256}, size_t{300}, size_t{4000}}) {
        SCOPED_TRACE(waiting);
        std::string sent;
        for (size_t i = 0; i < waiting; ++i) sent.push_back(static_cast<char>('A' + i % 26));
        // With the gate closed before anything is sent, the reader cannot take the first few bytes
        // early and so split the data into several chunks.
        platform.closeGate();
        const auto before = std::chrono::system_clock::now();
        ASSERT_TRUE(device.writeAll(sent, kDataWaitMs));
        // Two waits are needed: the first shows that the reader has woken and stands at the gate,
        // the second that all the bytes have come through socat.
        ASSERT_TRUE(platform.waitUntilHeldAtGate());
        ASSERT_TRUE(waitUntilWaiting(port, static_cast<uint32_t>(waiting)));
        ReceivedBytes taken;
        link.takeReceived(taken);
        EXPECT_TRUE(taken.chunks.empty()) << "read past the gate";

        // Counted before the gate opens, so the wait looked for is one that begins afterwards. By
        // then the reader has handed over what it read.
        const size_t waitsBefore = platform.waitsBegun();
        platform.openGate();
        ASSERT_TRUE(platform.waitUntilWaitsBegun(waitsBefore));
        link.takeReceived(taken);
        ASSERT_EQ(taken.chunks.size(), 1u);
        EXPECT_EQ(taken.chunks[0].bytes, sent);
        // The time stamp must lie between the moment before sending and now, so it is taken from
        // the system clock at arrival.
        EXPECT_GE(taken.chunks[0].arrived, before);
        EXPECT_LE(taken.chunks[0].arrived, std::chrono::system_clock::now());
        EXPECT_EQ(taken.dropped, 0u);
        EXPECT_EQ(waitingAt(port), 0u);
    }

    ConsoleCapture console;
    // An empty write is no error and sends nothing to the device.
    link.writeData("", 0);
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(waitingAt(device.fd()), 0u);
}

TEST_F(PtyLinkTest, SecondConnectToTheOpenPortIsRefused) {
    connectQuietly();
    const LinkSnapshot before = link.snapshot();
    ConsoleCapture console;
    link.connect(pair.portPath(), 115200);
    EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(link.snapshot(), before);
    // The refused call asked for 115200, so the old rate shows that it did not touch the line.
    EXPECT_EQ(serial_test::lineRate(portOf(link)), 9600u);
}

TEST_F(PtyLinkTest, PortHeldByAnotherProcessWithFlockIsRefused) {
    // The shell that prints "held" is started by flock only once it has the lock, so seeing the
    // word means that the port is taken.
    ChildProcess holder({"flock", "-n", pair.portPath(), "sh", "-c", "echo held; exec sleep 30"});
    ASSERT_TRUE(holder.waitForOutput("held", 5000)) << holder.output();
    {
        ConsoleCapture console;
        link.connect(pair.portPath(), 9600);
        EXPECT_EQ(console.err(), "useSerial:: Selected COM port is already in use\n");
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_FALSE(link.snapshot().connected);

    holder.stop();
    // The same port opens once the holder has stopped, so the lock alone caused the refusal.
    connectQuietly();
}

TEST_F(PtyLinkTest, WhileConnectedAnotherProcessCannotTakeTheFlock) {
    connectQuietly();
    // With -n flock does not wait for the lock, and -E makes 75 its exit status for a lock that is
    // held. Had it got the lock, it would have run "true" and returned 0.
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
    // The test's own process id is certain to be alive. A number without a process and a text that
    // is no number both count as stale and leave the port available.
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
        // The unnamed stream closes at the end of the statement, so the content is in the file
        // before the port is queried. Opening it also replaces the content of the previous case.
        std::ofstream(lockDir() + "/LCK..port") << c.content;
        ConsoleCapture console;
        EXPECT_EQ(link.isPortAvailable(pair.portPath()), !c.refused);
        EXPECT_EQ(console.err(), c.refused ? "useSerial:: Selected COM port is already in use\n" : "");
    }
}

TEST_F(PtyLinkTest, UnplugFailsTheStatusQueryOnceThenTheLinkWaitsAndDisconnectStillCloses) {
    connectQuietly();
    // Drops the pauses of connect, so what is recorded from here on belongs to the unplug.
    pauses.clear();
    {
        ConsoleCapture console;
        pair.unplug();
        ASSERT_TRUE(waitForLink(link, [](const LinkSnapshot& s) { return s.awaitingDevice; }));
        // Attempts to open the name again go on meanwhile, each after its pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The link is still waiting after further attempts, and the single error line below shows
        // that these attempts log nothing.
        ASSERT_TRUE(waitForLink(link, [](const LinkSnapshot& s) { return s.awaitingDevice; }));
        EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 5\n");
        EXPECT_EQ(console.out(), "");
    }
    const LinkSnapshot waiting = link.snapshot();
    EXPECT_TRUE(waiting.connected);
    // The descriptor is gone but the name is kept, since the attempts to open it again and the
    // message on disconnect both need it.
    EXPECT_EQ(waiting.port, serial::kNoPort);
    EXPECT_EQ(waiting.portName, pair.portPath());
    EXPECT_TRUE(pauses.windowSleeps().empty());
    const Sleeps reader = pauses.readerPauses();
    ASSERT_GE(reader.size(), 2u) << "the status failure's pause, then at least one attempt's";
    for (const uint32_t pause : reader) EXPECT_EQ(pause, 500u);
    EXPECT_EQ(receiveFrom(link, 1, 0), "");

    ConsoleCapture console;
    // Disconnecting while no device is there gives the same message as usual and must also end the
    // reader's attempts.
    link.disconnect();
    EXPECT_EQ(console.out(), "useSerial:: Successfully disconnected from " + pair.portPath() + "\n");
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(link.snapshot(), LinkSnapshot());
}

TEST_F(PtyLinkTest, OnlyTerminalsAndKnownNamesOpen) {
    const std::string plainFile = dir.path() + "/not-a-tty";
    std::ofstream(plainFile) << "x";
    // The plain file exists and is turned away for not being a terminal. The bare names and the
    // absent path are reported as not found.
    const struct {
        std::string name;
        uint32_t code;
    } cases[] = {{plainFile, ENOTTY}, {"COM1", ENOENT}, {"port", ENOENT}, {dir.path() + "/missing", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asks the platform directly, without a link, and reads the error code right after the
        // failed open it belongs to.
        EXPECT_EQ(platform.openExclusive(c.name), serial::kNoPort);
        EXPECT_EQ(platform.lastErrorCode(), c.code);
    }
}

// A pty whose device side the test holds itself, with nothing that reads it.
class DeafDevice {
public:
    // The other side can be opened only after grantpt and unlockpt have succeeded. If any step
    // fails the path stays empty, which SetUp of the fixture checks. The master is non-blocking,
    // so a sender on it gets a short or failed write when the pty is full and does not hang.
    DeafDevice() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        char path[128];
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
            ptsname_r(master_, path, sizeof path) == 0) {
            portPath_ = path;
        }
    }
    ~DeafDevice() {
        if (master_ >= 0) close(master_);
    }
    // The object owns the descriptor; a copy would close the same number a second time.
    DeafDevice(const DeafDevice&) = delete;
    DeafDevice& operator=(const DeafDevice&) = delete;

    int fd() const { return master_; }
    const std::string& portPath() const { return portPath_; }

private:
    int master_;
    std::string portPath_;
};

// Connects a link with a short write time-out to a device that reads nothing. The directory, the
// device and the recorder are declared first because config() and the tests use them, and the link
// goes before its platform when the fixture is destroyed.
class PtyWriteTimeout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(device.portPath().empty()); }
    void TearDown() override {
        ConsoleCapture quiet;
        link.disconnect();
    }
    serial::LinuxPlatformConfig config() {
        serial::LinuxPlatformConfig settings;
        settings.lockDirs = {locks.path()};
        settings.sleep = pauses.sleep();
        return settings;
    }
    static SerialSettings shortWrites() {
        SerialSettings settings;
        settings.writeTimeoutMs = kWriteTimeoutMs;
        return settings;
    }
    void connectQuietly() {
        ConsoleCapture quiet;
        link.connect(device.portPath(), 9600);
        ASSERT_TRUE(link.snapshot().connected) << quiet.out() << quiet.err();
    }
    // Writes far more than the pty takes while nobody reads its other end: the write
    // waits out its time-out and fails.
    void writeUntilTheTimeout() {
        // 4 << 20 is 4,194,304 bytes, some two hundred times the 20 KiB or so that the pty holds,
        // so the write cannot finish.
        const std::string flood(4 << 20, 'x');
        const auto started = Clock::now();
        {
            ConsoleCapture console;
            link.writeData(flood.data(), static_cast<uint32_t>(flood.size()));
            EXPECT_EQ(console.err(), "useSerial:: Failed to write to serial port\n");
            EXPECT_EQ(console.out(), "");
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        // The write has to last between 1990 and 5000 ms. The 10 ms below allow for timer
        // rounding, and the 3 seconds above for a busy machine while still catching a write that
        // overruns its limit.
        EXPECT_GE(elapsed, kWriteTimeoutMs - 10);
        EXPECT_LT(elapsed, kWriteTimeoutMs + 3000);
    }

    // Long enough that a device sending 20,000 B/s overfills the pty (about 20 KiB)
    // unless the port is read meanwhile.
    static constexpr int kWriteTimeoutMs = 2000;

    test_support::TempDir locks;
    DeafDevice device;
    test_support::PauseRecorder pauses;
    serial::LinuxSerialPlatform platform{config()};
    useSerial link{platform, shortWrites()};
};

TEST_F(PtyWriteTimeout, WriteToAPortWhoseOtherSideNeverReadsFailsAfterTheTimeout) {
    connectQuietly();
    writeUntilTheTimeout();
    EXPECT_TRUE(link.snapshot().connected) << "a failed write keeps the port";
}

// A device that sends 20,000 B/s, paced in 10 ms steps, until told to stop; what the
// pty refuses to take is counted and left out, as a line without flow control loses it.
class PacedSender {
public:
    explicit PacedSender(int fd) : thread_([this, fd] { run(fd); }) {}
    ~PacedSender() { stop(); }
    // May be called twice, as the destructor calls it again after a test has; the second call
    // finds nothing to join. The join also makes it right to read the two results without a lock.
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // After stop: the bytes the pty took, in order, and how many it refused.
    const std::string& sent() const { return sent_; }
    size_t refused() const { return refused_; }

private:
    void run(int fd) {
        // 200 bytes each 10 ms make 100 steps a second, hence 20,000 B/s.
        constexpr size_t kStepBytes = 200;
        uint64_t number = 0;
        // The next moment is counted from the last planned one and not from now, so a late wake-up
        // is made up for and the average rate holds.
        for (auto next = Clock::now(); !stopping_; next += std::chrono::milliseconds(10)) {
            std::this_thread::sleep_until(next);
            // Filled with consecutive numbers, one to a line, so that lost or swapped parts show
            // up in the comparison. The cut to 200 bytes may fall inside a number.
            std::string step;
            while (step.size() < kStepBytes) step += std::to_string(number++) + "\n";
            step.resize(kStepBytes);
            const ssize_t taken = write(fd, step.data(), step.size());
            // A full pty makes write return -1, which counts as nothing taken; a partial write
            // counts only for its part.
            const size_t done = taken > 0 ? static_cast<size_t>(taken) : 0;
            // Only what the pty accepted is recorded, so this is exactly what the link must
            // receive.
            sent_.append(step, 0, done);
            refused_ += step.size() - done;
        }
    }

    std::atomic<bool> stopping_{false};
    std::string sent_;
    size_t refused_ = 0;
    // Declared last, so the flag, the text and the counter are initialised before the thread
    // starts to use them.
    std::thread thread_;
};

TEST_F(PtyWriteTimeout, TheReaderReadsOnWhileAWriteWaitsOutItsTimeout) {
    connectQuietly();
    // Sends from before the write begins until after it has failed, so the whole time-out is
    // covered.
    PacedSender sender(device.fd());
    writeUntilTheTimeout();
    sender.stop();
    std::cerr << "refused while the write waited: " << sender.refused() << " of " << sender.sent().size() + sender.refused()
              << " bytes\n";
    // In 2 seconds about 40,000 bytes are sent. Without reading, the pty would hold about 20 KiB
    // and refuse nearly half; 4096 leaves room for short delays only.
    EXPECT_LE(sender.refused(), 4096u) << "the port was not read while the write waited";
    // 20,000 * 2000 / 1000 * 3 / 4 is 30,000 bytes, three quarters of the nominal amount. A sender
    // that was held up could otherwise pass the check above by sending too little to fill the pty.
    EXPECT_GE(sender.sent().size(), 20000u * kWriteTimeoutMs / 1000 * 3 / 4);
    const std::string received = receiveFrom(link, sender.sent().size(), kDataWaitMs);
    EXPECT_EQ(received.size(), sender.sent().size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print tens of thousands of bytes; the
    // size check before it gives the first clue.
    EXPECT_TRUE(received == sender.sent()) << "what the device sent arrives, exactly and in order";
}

}  // namespace
