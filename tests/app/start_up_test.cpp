// Start-up from the command line on the scripted platform: what needs no window, the
// link's start state before the window opens, and the window's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/start_up.h"
#include "console_capture.h"
#include "serial/fake/serial_platform_fake.h"
#include "temp_dir.h"

namespace {

using test_support::ConsoleCapture;

TEST(StartUp, HelpAndVersionGoToStandardOutputAndUsageErrorsToStandardError) {
    CommandLineOutcome help;
    help.out = "Usage: serial-monitor [OPTIONS] [PORT [BAUD]]\n\nmore\n";
    CommandLineOutcome error;
    error.exitStatus = kUsageErrorStatus;
    error.err = usageError("unknown option --x");
    ConsoleCapture console;
    EXPECT_EQ(exitWithoutWindow(help), 0);
    EXPECT_EQ(console.out(), help.out);
    EXPECT_EQ(console.err(), "");
    // Forgets the help text, so that the checks below see just what the error printed.
    console.clear();
    // The status is written as a number because scripts see it: a changed constant has to fail
    // here.
    EXPECT_EQ(exitWithoutWindow(error), 2);
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(console.err(), "serial-monitor: unknown option --x\nTry 'serial-monitor --help' for more information.\n");
}

// Four devices, two lines: the printer port is left out because it is no COM port, and the device
// without a name gives an error line with its code, 13, in place of a list entry. The exit status
// stays 0 all the same.
TEST(StartUp, TheListPrintsOnlyTheNamesOfThePresentPorts) {
    serial::FakeSerialPlatform platform;
    platform.addDevice("COM1", "/dev/ttyS0 - 16550A UART (COM1)");
    platform.addDevice("LPT1", "Printer port (LPT1)");
    platform.addUnnamedDevice(13);
    platform.addDevice("COM2", "/dev/ttyUSB0 - FT232R USB UART (COM2)");
    useSerial link(platform);
    ConsoleCapture console;
    EXPECT_EQ(printPresentPorts(link), 0);
    EXPECT_EQ(console.out(), "/dev/ttyS0 - 16550A UART (COM1)\n/dev/ttyUSB0 - FT232R USB UART (COM2)\n");
    EXPECT_EQ(console.err(), "Failed to get friendly name: 13\n") << "a failure still tells";
    console.clear();
    // A stream left in a failed state, or still pointed elsewhere after the listing, would lose
    // this word.
    std::cout << "after" << std::flush;
    EXPECT_EQ(console.out(), "after") << "standard output writes again";
}

TEST(StartUp, TheLinkTakesTheModemLinesAndOpensTheLogBeforeTheWindow) {
    serial::FakeSerialPlatform platform;
    useSerial link(platform);
    test_support::TempDir dir;
    CommandLine options;
    // DTR is turned off while RTS keeps its default of on, so the two checks below tell the lines
    // apart.
    options.dtr = false;
    options.logPath = dir.path() + "/run.log";
    options.timestamps = true;
    ConsoleCapture console;
    EXPECT_TRUE(prepareLink(link, options));
    EXPECT_FALSE(link.dtr());
    EXPECT_TRUE(link.rts());
    // The link keeps the wanted levels itself; the platform hears nothing of them until a port is
    // open.
    EXPECT_TRUE(platform.modemLines().empty()) << "no port is open yet";
    EXPECT_TRUE(link.logging());
    EXPECT_EQ(link.logPath(), std::filesystem::path(options.logPath));
    EXPECT_EQ(console.out(), "Logging received bytes to " + options.logPath + "\n");
    // dir is declared after link and so is destroyed first; stopping the log here closes the file
    // before its folder is removed.
    link.stopLog();
}

TEST(StartUp, ALogFileThatCannotBeOpenedIsAUsageError) {
    serial::FakeSerialPlatform platform;
    useSerial link(platform);
    test_support::TempDir dir;
    CommandLine options;
    // The folder "missing" is not created by anyone, so opening the log fails with the system's
    // own text for a path that does not exist.
    options.logPath = dir.path() + "/missing/run.log";
    ConsoleCapture console;
    EXPECT_FALSE(prepareLink(link, options));
    EXPECT_FALSE(link.logging());
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(console.err(), "serial-monitor: cannot open the log file " + options.logPath +
                                 ": No such file or directory\nTry 'serial-monitor --help' for more information.\n");
}

// The port is checked before the log is opened. In the other order each refused start would leave
// a run.log behind, which the check after the loop looks for.
TEST(StartUp, APortThatIsThereButNoSerialPortIsAUsageErrorBeforeTheLogOpens) {
    serial::FakeSerialPlatform platform;
    useSerial link(platform);
    test_support::TempDir dir;
    CommandLine options;
    options.logPath = dir.path() + "/run.log";
    const struct {
        std::string port;
        std::string line;
    } cases[] = {
        {"/dev/null", "/dev/null is not a serial port: it is not a terminal"},
        {dir.path(), dir.path() + " is not a serial port: it is a directory"},
        {dir.path() + "\n\x1b[2J", dir.path() + "  [2J is not a serial port: it is a directory"},
    };
    // The third case needs a real directory with a newline and an escape character in its name. In
    // the message each of the two becomes one space, so the "\n\x1b[2J" at the end is printed as
    // two spaces and "[2J", and the name can neither break the line nor clear the terminal.
    std::filesystem::create_directory(dir.path() + "\n\x1b[2J");
    for (const auto& c : cases) {
        options.port = c.port;
        // A new capture for every case, so each one is compared with its own output alone.
        ConsoleCapture console;
        EXPECT_FALSE(prepareLink(link, options));
        EXPECT_EQ(console.err(), "serial-monitor: " + c.line + "\nTry 'serial-monitor --help' for more information.\n");
        EXPECT_EQ(console.out(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(options.logPath)) << "nothing made for a start that is refused";
    // Nothing of this name exists in the folder. A missing port may be a device that is still to
    // be plugged in, so the start goes ahead, and with the same log path as the refused ones.
    options.port = dir.path() + "/ttyUSB0";
    ConsoleCapture console;
    EXPECT_TRUE(prepareLink(link, options)) << "a port that is not there yet is waited for";
    link.stopLog();
}

TEST(StartUp, TheWindowStartsWithTheEndOfLineTimestampsAndThePortToConnect) {
    serial::FakeSerialPlatform platform;
    useSerial link(platform);
    MonitorState state(link);
    CommandLine options;
    options.eolIndex = 3;
    options.timestamps = true;
    options.port = "/dev/ttyUSB9";
    options.baud = 115200;
    // This call connects nothing: it leaves the port and its rate in startPort and startBaud for
    // later, so baudRate still holds its default while startBaud holds 115200.
    applyStartOptions(state, options);
    EXPECT_EQ(state.eolIndex, 3);
    EXPECT_TRUE(state.showTimestamps);
    EXPECT_EQ(state.startPort, "/dev/ttyUSB9");
    EXPECT_EQ(state.startBaud, 115200);
    EXPECT_EQ(state.baudRate, 9600) << "chosen after the first frame's listing";
}

}  // namespace
