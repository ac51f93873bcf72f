// The command line as one table: what each argument list starts with, or the status and
// the texts it exits with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "gui/window/connection_controls.h"

namespace {

// Builds what main would get: the program name first, then the arguments, then a null pointer that
// argc does not count. COM3 and 9600 make an argc of 3 and four pointers. argv points into the
// strings of args, so args must not change once the loop has run.
CommandLineOutcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "serial-monitor");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(args.size()), argv.data(), kBaudRates, kBaudRateCount);
}

// Starts from a default CommandLine and lets the row change it, so a row names only the fields its
// arguments affect. The parameter is a plain function pointer, so the lambdas in the table cannot
// capture anything.
CommandLine with(void (*change)(CommandLine&)) {
    CommandLine options;
    change(options);
    return options;
}

// args leaves out the program name, which parse adds. expected holds the complete options, so a
// row also checks that its arguments left the other fields alone.
struct RunCase {
    std::vector<std::string> args;
    CommandLine expected;
};

class StartsWith : public testing::TestWithParam<RunCase> {};

TEST_P(StartsWith, TheOptionsGiven) {
    const CommandLineOutcome outcome = parse(GetParam().args);
    const CommandLine& expected = GetParam().expected;
    // Stops the row here when the parser refused the arguments, and shows its message, since
    // comparing options would then say little.
    ASSERT_TRUE(outcome.run) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    const CommandLine& got = outcome.options;
    // Fields are compared one by one so that a failure names the field. A field added to
    // CommandLine needs its own line here, or no row will check it.
    EXPECT_EQ(got.port, expected.port);
    EXPECT_EQ(got.baud, expected.baud);
    EXPECT_EQ(got.eolIndex, expected.eolIndex);
    EXPECT_EQ(got.logPath, expected.logPath);
    EXPECT_EQ(got.timestamps, expected.timestamps);
    EXPECT_EQ(got.fullHistory, expected.fullHistory);
    EXPECT_EQ(got.plot, expected.plot);
    EXPECT_EQ(got.list, expected.list);
    EXPECT_EQ(got.dtr, expected.dtr);
    EXPECT_EQ(got.rts, expected.rts);
    EXPECT_EQ(got.scrollbackBytes, expected.scrollbackBytes);
    EXPECT_EQ(got.framing, expected.framing);
}

// Both ways of giving a value are covered, as the next argument and after an equals sign. A
// repeated option takes its last value: cr and then lf gives index 1. After a bare -- an argument
// with a leading dash counts as the port. Size suffixes multiply by powers of 1024, so 512K is 512
// shifted by 10, or 524288 bytes, and the lower-case g shows that the suffix may have either case.
INSTANTIATE_TEST_SUITE_P(CommandLine, StartsWith, testing::Values(
    RunCase{{}, CommandLine{}},
    RunCase{{"/dev/ttyUSB0"}, with([](CommandLine& o) { o.port = "/dev/ttyUSB0"; })},
    RunCase{{"COM3", "115200"}, with([](CommandLine& o) { o.port = "COM3"; o.baud = 115200; })},
    RunCase{{"COM3", "300"}, with([](CommandLine& o) { o.port = "COM3"; o.baud = 300; })},
    RunCase{{"COM3", "2000000"}, with([](CommandLine& o) { o.port = "COM3"; o.baud = 2000000; })},
    RunCase{{"COM3", "74880"}, with([](CommandLine& o) { o.port = "COM3"; o.baud = 74880; })},
    RunCase{{"--eol", "none"}, CommandLine{}},
    RunCase{{"--eol", "lf"}, with([](CommandLine& o) { o.eolIndex = 1; })},
    RunCase{{"--eol", "cr"}, with([](CommandLine& o) { o.eolIndex = 2; })},
    RunCase{{"--eol=crlf"}, with([](CommandLine& o) { o.eolIndex = 3; })},
    RunCase{{"--eol", "cr", "--eol", "lf"}, with([](CommandLine& o) { o.eolIndex = 1; })},
    RunCase{{"--log", "/tmp/run.log"}, with([](CommandLine& o) { o.logPath = "/tmp/run.log"; })},
    RunCase{{"--timestamps"}, with([](CommandLine& o) { o.timestamps = true; })},
    RunCase{{"--list"}, with([](CommandLine& o) { o.list = true; })},
    RunCase{{"--full-history"}, with([](CommandLine& o) { o.fullHistory = true; })},
    RunCase{{"--plot"}, with([](CommandLine& o) { o.plot = true; })},
    RunCase{{"--dtr", "off"}, with([](CommandLine& o) { o.dtr = false; })},
    RunCase{{"--rts=off", "--dtr", "on"}, with([](CommandLine& o) { o.rts = false; })},
    RunCase{{"--", "-odd-name"}, with([](CommandLine& o) { o.port = "-odd-name"; })},
    RunCase{{"--scrollback", "1000"}, with([](CommandLine& o) { o.scrollbackBytes = 1000; })},
    RunCase{{"--scrollback", "512K"}, with([](CommandLine& o) { o.scrollbackBytes = 512ull << 10; })},
    RunCase{{"--scrollback=256M"}, with([](CommandLine& o) { o.scrollbackBytes = 256ull << 20; })},
    RunCase{{"--scrollback", "2g"}, with([](CommandLine& o) { o.scrollbackBytes = 2ull << 30; })},
    // Options may stand anywhere among the positionals.
    RunCase{{"/dev/ttyUSB9", "115200", "--eol", "crlf", "--log", "out.log", "--timestamps"},
            with([](CommandLine& o) {
                // The two positionals come first here and every option after them; the port and
                // the rate are told apart only by their order.
                o.port = "/dev/ttyUSB9";
                o.baud = 115200;
                o.eolIndex = 3;
                o.logPath = "out.log";
                o.timestamps = true;
            })},
    RunCase{{"--dtr", "off", "COM7", "--rts", "off", "9600"}, with([](CommandLine& o) {
                // The 9600 at the end is the second positional and so the rate, although options
                // stand between it and the port. It equals the default, which is why no baud is
                // set here.
                o.port = "COM7";
                o.dtr = false;
                o.rts = false;
            })},
    RunCase{{"--databits", "7", "--parity", "even", "--stopbits", "2", "--flow", "hard"}, with([](CommandLine& o) {
                // All four parts of the framing differ from the defaults, so an option that was
                // ignored would show.
                o.framing = serial::LineSettings::framing(7, serial::kParityEven, serial::kStopBitsTwo,
                                                          serial::kFlowHardware);
            })},
    RunCase{{"--databits=5", "--parity=mark", "--flow=soft", "--parity", "space"}, with([](CommandLine& o) {
                // The second --parity replaces mark with space. No stop bits are given, so one is
                // expected.
                o.framing = serial::LineSettings::framing(5, serial::kParitySpace, serial::kStopBitsOne,
                                                          serial::kFlowSoftware);
            })},
    RunCase{{"--parity", "odd", "--stopbits", "1", "--flow", "none", "--databits", "8"}, with([](CommandLine& o) {
                // The other three options spell out the defaults, so only the parity differs from
                // an untouched CommandLine.
                o.framing.parity = serial::kParityOdd;
            })}));

// out and err are compared as whole texts, so a change to a message's wording has to be made in
// its rows too.
struct ExitCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

class ExitsWith : public testing::TestWithParam<ExitCase> {};

// Covers the runs that end before any window: the table expects status 0 with its text in out, or
// status 2 with its text in err, and the other stream empty.
TEST_P(ExitsWith, TheStatusAndTexts) {
    const CommandLineOutcome outcome = parse(GetParam().args);
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitStatus, GetParam().status);
    EXPECT_EQ(outcome.out, GetParam().out);
    EXPECT_EQ(outcome.err, GetParam().err);
}

// Every usage error in the table ends with this. The leading line break closes the line of the
// message itself.
const std::string kHint = "\nTry 'serial-monitor --help' for more information.\n";

// Repeats the size exactly as typed, suffix included, so a row passes the same string as argument
// and to this function.
std::string notASize(const std::string& size) {
    return "serial-monitor: --scrollback " + size + " is not a size (bytes, or a number with K, M or G)" + kHint;
}
// The version comes from the SERIAL_MONITOR_VERSION macro, so a new one needs no edit to the rows.
const std::string kVersion = std::string("serial-monitor ") + SERIAL_MONITOR_VERSION + "\n";

// --version wins over the bad rate after it. An empty --log value counts as missing, and choice
// words must match in case: CRLF and E are refused. The rows with a bad rate spell out the whole
// list, so a change to kBaudRates means editing all three. -5 is taken as the value of
// --scrollback, not as an option. 2000000000G is about 2.1e18 bytes, which 64 bits could hold, yet
// it is refused, so the parser needs a limit below that.
INSTANTIATE_TEST_SUITE_P(CommandLine, ExitsWith, testing::Values(
    ExitCase{{"-V"}, 0, kVersion, ""},
    ExitCase{{"--version"}, 0, kVersion, ""},
    ExitCase{{"--version", "COM3", "12"}, 0, kVersion, ""},
    ExitCase{{"--frobnicate"}, 2, "", "serial-monitor: unknown option --frobnicate" + kHint},
    ExitCase{{"COM3", "-x"}, 2, "", "serial-monitor: unknown option -x" + kHint},
    ExitCase{{"--eol"}, 2, "", "serial-monitor: option --eol needs a value" + kHint},
    ExitCase{{"--log"}, 2, "", "serial-monitor: option --log needs a value" + kHint},
    ExitCase{{"--log", ""}, 2, "", "serial-monitor: option --log needs a value" + kHint},
    ExitCase{{"COM3", "--dtr"}, 2, "", "serial-monitor: option --dtr needs a value" + kHint},
    ExitCase{{"--rts"}, 2, "", "serial-monitor: option --rts needs a value" + kHint},
    ExitCase{{"COM3", "1234"}, 2, "",
             "serial-monitor: BAUD 1234 is not a listed rate (300, 600, 750, 1200, 2400, 4800, 9600, 19200, "
             "31250, 38400, 57600, 74880, 115200, 230400, 250000, 460800, 500000, 921600, 1000000, 2000000)" +
                 kHint},
    ExitCase{{"COM3", "fast"}, 2, "", "serial-monitor: BAUD fast is not a listed rate (300, 600, 750, 1200, 2400, "
             "4800, 9600, 19200, 31250, 38400, 57600, 74880, 115200, 230400, 250000, 460800, 500000, 921600, "
             "1000000, 2000000)" + kHint},
    ExitCase{{"COM3", "99999999999999"}, 2, "", "serial-monitor: BAUD 99999999999999 is not a listed rate (300, "
             "600, 750, 1200, 2400, 4800, 9600, 19200, 31250, 38400, 57600, 74880, 115200, 230400, 250000, "
             "460800, 500000, 921600, 1000000, 2000000)" + kHint},
    ExitCase{{"--eol", "CRLF"}, 2, "", "serial-monitor: --eol CRLF is not none, lf, cr or crlf" + kHint},
    ExitCase{{"--eol", "\\n"}, 2, "", "serial-monitor: --eol \\n is not none, lf, cr or crlf" + kHint},
    ExitCase{{"COM3", "9600", "extra"}, 2, "",
             "serial-monitor: unexpected argument extra (at most PORT and BAUD)" + kHint},
    ExitCase{{"--dtr", "1"}, 2, "", "serial-monitor: --dtr 1 is not on or off" + kHint},
    ExitCase{{"--rts", "yes"}, 2, "", "serial-monitor: --rts yes is not on or off" + kHint},
    ExitCase{{""}, 2, "", "serial-monitor: PORT is empty" + kHint},
    ExitCase{{"--scrollback"}, 2, "", "serial-monitor: option --scrollback needs a value" + kHint},
    ExitCase{{"--scrollback", "0"}, 2, "", notASize("0")},
    ExitCase{{"--scrollback", "0K"}, 2, "", notASize("0K")},
    ExitCase{{"--scrollback", "64MB"}, 2, "", notASize("64MB")},
    ExitCase{{"--scrollback", "M"}, 2, "", notASize("M")},
    ExitCase{{"--scrollback", "-5"}, 2, "", notASize("-5")},
    ExitCase{{"--scrollback", "1.5G"}, 2, "", notASize("1.5G")},
    ExitCase{{"--scrollback", "2T"}, 2, "", notASize("2T")},
    ExitCase{{"--scrollback", "2000000000G"}, 2, "", notASize("2000000000G")},
    ExitCase{{"--scrollback", "99999999999999999999"}, 2, "", notASize("99999999999999999999")},
    ExitCase{{"--databits", "9"}, 2, "", "serial-monitor: --databits 9 is not 5, 6, 7 or 8" + kHint},
    ExitCase{{"--parity", "E"}, 2, "", "serial-monitor: --parity E is not none, odd, even, mark or space" + kHint},
    ExitCase{{"--stopbits", "1.5"}, 2, "", "serial-monitor: --stopbits 1.5 is not 1 or 2" + kHint},
    ExitCase{{"--flow", "rtscts"}, 2, "", "serial-monitor: --flow rtscts is not none, hard or soft" + kHint},
    ExitCase{{"--flow"}, 2, "", "serial-monitor: option --flow needs a value" + kHint}));

TEST(CommandLine, HelpNeedsNoWindowAndDescribesEverything) {
    for (const char* flag : {"-h", "--help"}) {
        // On its own --frobnicate exits with 2, so status 0 shows that help is settled before the
        // unknown option counts.
        const CommandLineOutcome outcome = parse({flag, "--frobnicate"});
        EXPECT_FALSE(outcome.run);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.err, "");
        // Each topic is only searched for, so the help may be reordered or reworded around these
        // pieces. A new option should get its entry here, as nothing else in this test would
        // notice it missing from the text.
        for (const char* topic : {"Usage: serial-monitor [OPTIONS] [PORT [BAUD]]", "PORT", "waited", "BAUD",
                                  "default 9600", "74880", "2000000", "--eol none|lf|cr|crlf", "--log FILE",
                                  "--timestamps", "--full-history", "--plot", "--list", "--dtr on|off",
                                  "--rts on|off", "--scrollback SIZE", "default 64M", "-V, --version",
                                  "--databits 5|6|7|8", "--parity none|odd|even|mark|space", "--stopbits 1|2",
                                  "--flow none|hard|soft",
                                  "-h, --help", "2 for a usage error"}) {
            // The topic is printed on failure because the loop would otherwise not show which one
            // is absent.
            EXPECT_NE(outcome.out.find(topic), std::string::npos) << topic;
        }
    }
}

// Calls the function that builds the message directly, with a made-up path and reason, so no file
// is touched and the result does not depend on the system's wording. The text must have the same
// form as the parser's own errors, program name in front and kHint at the end.
TEST(CommandLine, ALogFileThatCannotBeOpenedIsAUsageError) {
    EXPECT_EQ(logFileUsageError("/gone/run.log", "No such file or directory"),
              "serial-monitor: cannot open the log file /gone/run.log: No such file or directory" + kHint);
}

}  // namespace
