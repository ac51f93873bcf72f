// The monitor beside other serial tools on a socat pty: picocom and the monitor keep
// each other off a port they hold, and UUCP lock files of live processes are honoured.
// Debian's picocom locks with flock only (no UUCP lock files), which is also what
// keeps root out; TIOCEXCL keeps out only unprivileged openers, so the monitor also
// refuses a line that another opener has put into exclusive mode.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "child_process.h"
#include "console_capture.h"
#include "device_end.h"
#include "linux_link.h"
#include "serial/transports/serial_platform_linux.h"
#include "serial/link/use_serial.h"
#include "socat_pair.h"
#include "temp_dir.h"

namespace {

using test_support::ChildProcess;
using test_support::ConsoleCapture;

constexpr int kWaitMs = 5000;
constexpr char kInUse[] = "useSerial:: Selected COM port is already in use\n";

// picocom as a user runs it, holding the port until stopped. Its input is a pipe that
// stays open and silent: at the end of its input picocom would quit.
std::unique_ptr<ChildProcess> picocomHolding(const std::string& port) {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", "sleep 30 | picocom --noreset \"$0\"", port});
}

// picocom started with no input: it opens the port, or says why not, and ends.
struct PicocomAttempt {
    int status;
    std::string output;
};
PicocomAttempt picocomOnce(const std::string& port) {
    ChildProcess picocom({"sh", "-c", "exec picocom --noreset --quiet \"$0\" </dev/null", port});
    const int status = picocom.waitForExit(kWaitMs);
    picocom.waitForOutput("\n", 100);  // whatever it wrote before it ended
    return {status, picocom.output()};
}

// The process id that a shell reports for itself before it goes on.
long shellPid(ChildProcess& shell) {
    if (!shell.waitForOutput("\n", kWaitMs)) return -1;
    return std::stol(shell.output());
}

// Where a UUCP lock for the port might be: its own name and its device node's.
std::vector<std::string> lockNames(const std::string& port) {
    return {"LCK.." + std::filesystem::path(port).filename().string(),
            "LCK.." + std::filesystem::canonical(port).filename().string()};
}

class OtherToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_FALSE(locks.path().empty());
        ASSERT_TRUE(pair.ready()) << "socat did not start: " << pair.log();
    }
    void TearDown() override {
        if (link.snapshot().connected) disconnectQuietly();
        device.reset();
    }

    serial::LinuxPlatformConfig config() {
        serial::LinuxPlatformConfig settings;
        settings.lockDirs = {locks.path()};
        settings.sleep = pauses.sleep();
        return settings;
    }

    void connectQuietly() {
        ConsoleCapture quiet;
        link.connect(pair.portPath(), 115200);
        ASSERT_TRUE(link.snapshot().connected) << quiet.out() << quiet.err();
    }
    void disconnectQuietly() {
        ConsoleCapture quiet;
        link.disconnect();
    }

    // The device end stays open for the whole test, as a plugged-in device would.
    void deviceSends(const std::string& bytes) {
        if (!device || !device->isOpen()) device = std::make_unique<test_support::DeviceEnd>(pair.devicePath());
        ASSERT_GE(device->fd(), 0);
        ASSERT_TRUE(device->writeAll(bytes, kWaitMs));
    }

    // What the monitor's reader hands over until it has count bytes or time is up.
    std::string monitorReceives(size_t count) { return test_support::receiveFrom(link, count, kWaitMs); }

    test_support::TempDir dir;
    test_support::TempDir locks;
    test_support::SocatPair pair{dir.path()};
    std::unique_ptr<test_support::DeviceEnd> device;
    test_support::PauseRecorder pauses;
    serial::LinuxSerialPlatform platform{config()};
    useSerial link{platform};
};

TEST_F(OtherToolsTest, ConnectIsRefusedWhilePicocomHoldsThePort) {
    auto picocom = picocomHolding(pair.portPath());
    ASSERT_TRUE(picocom->waitForOutput("Terminal ready", kWaitMs))
        << "picocom (Debian package picocom) did not take the port: " << picocom->output();
    {
        ConsoleCapture console;
        link.connect(pair.portPath(), 115200);
        EXPECT_EQ(console.err(), kInUse);
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_EQ(link.snapshot(), LinkSnapshot());
    EXPECT_TRUE(pauses.windowSleeps().empty());
    EXPECT_TRUE(pauses.readerPauses().empty());

    // The refused attempt left picocom's line as it was: the device still reaches it.
    deviceSends("still picocom's\n");
    EXPECT_TRUE(picocom->waitForOutput("still picocom's", kWaitMs)) << picocom->output();

    picocom.reset();
    for (const auto& dir : {"/var/lock", "/run/lock"}) {
        for (const auto& name : lockNames(pair.portPath())) {
            EXPECT_FALSE(std::filesystem::exists(std::string(dir) + "/" + name)) << "picocom left " << name;
        }
    }
    connectQuietly();
}

TEST_F(OtherToolsTest, PicocomCannotOpenThePortWhileTheMonitorHoldsIt) {
    connectQuietly();
    const PicocomAttempt refused = picocomOnce(pair.portPath());
    EXPECT_EQ(refused.status, 1) << refused.output;
    // Root gets past TIOCEXCL, so there the flock is what refuses.
    const std::string reason = geteuid() == 0 ? "cannot lock " + pair.portPath() + ": Resource temporarily unavailable"
                                              : "cannot open " + pair.portPath() + ": Device or resource busy";
    EXPECT_NE(refused.output.find("FATAL: " + reason), std::string::npos) << refused.output;

    // picocom's try took nothing from the monitor's line.
    EXPECT_TRUE(link.snapshot().connected);
    deviceSends("still the monitor's\n");
    EXPECT_EQ(monitorReceives(20), "still the monitor's\n");

    disconnectQuietly();
    const PicocomAttempt allowed = picocomOnce(pair.portPath());
    EXPECT_EQ(allowed.status, 0) << allowed.output;
}

// screen run as root holds its port by TIOCEXCL alone: no flock, no lock file. The
// kernel keeps only unprivileged openers out, so as root the monitor must look itself.
TEST_F(OtherToolsTest, ConnectIsRefusedWhileAnotherOpenerHasTheLineInExclusiveMode) {
    const int holder = open(pair.portPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
    {
        ConsoleCapture console;
        link.connect(pair.portPath(), 115200);
        EXPECT_EQ(console.err(), kInUse);
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_FALSE(link.snapshot().connected);
    EXPECT_TRUE(pauses.windowSleeps().empty());
    int exclusive = 0;
    ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the refused attempt took the holder's exclusive mode away";

    ASSERT_EQ(ioctl(holder, TIOCNXCL), 0);
    connectQuietly();
    close(holder);
}

TEST_F(OtherToolsTest, UucpLockOfALiveProcessKeepsTheMonitorOffAndOneOfADeadProcessDoesNot) {
    ChildProcess live({"sh", "-c", "echo $$; exec sleep 30"});
    ChildProcess ended({"sh", "-c", "echo $$"});
    const long livePid = shellPid(live);
    const long deadPid = shellPid(ended);
    ASSERT_GT(livePid, 0);
    ASSERT_GT(deadPid, 0);
    ASSERT_EQ(ended.waitForExit(kWaitMs), 0);  // reaped: its id names no process now

    const std::vector<std::string> names = lockNames(pair.portPath());
    ASSERT_NE(names[0], names[1]);
    for (const auto& name : names) {
        for (const long pid : {livePid, deadPid}) {
            SCOPED_TRACE(name + " naming " + std::to_string(pid));
            const bool held = pid == livePid;
            char content[16];
            std::snprintf(content, sizeof content, "%10ld\n", pid);  // the usual text form
            const std::string lockPath = locks.path() + "/" + name;
            std::ofstream(lockPath) << content;
            pauses.clear();
            {
                ConsoleCapture console;
                link.connect(pair.portPath(), 115200);
                EXPECT_EQ(console.err(), held ? std::string(kInUse)
                                              : "useSerial:: Successfully connected to " + pair.portPath() + "\n");
                EXPECT_EQ(console.out(), "");
            }
            EXPECT_EQ(link.snapshot().connected, !held);
            EXPECT_EQ(pauses.windowSleeps(), held ? std::vector<uint32_t>{} : std::vector<uint32_t>{1000});
            if (link.snapshot().connected) disconnectQuietly();

            // The lock is the other program's: the monitor neither removes nor rewrites it.
            std::stringstream kept;
            kept << std::ifstream(lockPath).rdbuf();
            EXPECT_EQ(kept.str(), content);
            std::filesystem::remove(lockPath);
        }
    }
}

}  // namespace
