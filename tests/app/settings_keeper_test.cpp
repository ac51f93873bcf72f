// The settings file over a run: the command line over the file at start, and what the
// run writes back, when, and what it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/remembered_start.h"
#include "app/settings_keeper.h"
#include "app/start_up.h"
#include "console_capture.h"
#include "gui/window/connection_controls.h"
#include "gui/window/line_controls.h"
#include "gui/window/remembered_choices.h"
#include "serial/fake/serial_platform_fake.h"
#include "settings/settings_ini.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using settings::Settings;
using test_support::ConsoleCapture;

TEST(WithRemembered, TheCommandLineWinsAndTheFileFillsInTheRest) {
    Settings file;
    file.eolIndex = 2;
    file.timestamps = true;
    file.fullHistory = true;
    file.colours = false;
    file.dtr = false;
    file.rts = false;
    // Two rates in the file: this one serves a PORT without a rate of its own, and the entry in
    // portRates serves the port it names. With no PORT at all neither reaches the options, and the
    // cases expect the command line's default of 9600.
    file.baudRate = 57600;
    file.portRates = {{"/dev/ttyUSB0", 115200}};
    file.line = {7, settings::Parity::Even, settings::StopBits::Two, settings::Flow::Hard};
    // The file's framing in the serial library's own type, which is what a run has to carry when
    // no framing option is given.
    const serial::LineSettings fileLine =
        serial::LineSettings::framing(7, serial::kParityEven, serial::kStopBitsTwo, serial::kFlowHardware);
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one sets
        // the fields and the given flags that parsing such a command line would leave.
        void (*given)(CommandLine&);
        int32_t eol;
        bool dtr, rts;
        int32_t baud;
        serial::LineSettings framing;
    } cases[] = {
        {"nothing given", [](CommandLine&) {}, 2, false, false, 9600, fileLine},
        {"--eol none", [](CommandLine& o) { o.eolIndex = 0; o.eolGiven = true; }, 0, false, false, 9600, fileLine},
        {"--dtr on --rts on", [](CommandLine& o) { o.dtrGiven = o.rtsGiven = true; }, 2, true, true, 9600, fileLine},
        {"a PORT used before", [](CommandLine& o) { o.port = "/dev/ttyUSB0"; }, 2, false, false, 115200, fileLine},
        {"a PORT new to the file", [](CommandLine& o) { o.port = "/dev/ttyACM0"; }, 2, false, false, 57600, fileLine},
        {"PORT and BAUD", [](CommandLine& o) { o.port = "/dev/ttyUSB0"; o.baud = 300; o.baudGiven = true; },
         2, false, false, 300, fileLine},
        {"--databits 8 --stopbits 1",
         [](CommandLine& o) {
             o.framing.stopBits = serial::kStopBitsOne;
             // The data bits keep their default of 8, and the flag alone has to make them win over
             // the file's 7. Parity and flow control have no flag here, so they stay the file's.
             o.dataBitsGiven = o.stopBitsGiven = true;
         },
         2, false, false, 9600,
         serial::LineSettings::framing(8, serial::kParityEven, serial::kStopBitsOne, serial::kFlowHardware)},
        {"--parity odd --flow none",
         [](CommandLine& o) {
             o.framing.parity = serial::kParityOdd;
             // Flow control likewise keeps its default of none; without its flag the file's
             // hardware flow control would be taken.
             o.parityGiven = o.flowGiven = true;
         },
         2, false, false, 9600,
         serial::LineSettings::framing(7, serial::kParityOdd, serial::kStopBitsTwo, serial::kFlowNone)},
    };
    for (const auto& c : cases) {
        CommandLine given;
        c.given(given);
        // The given options are passed in and a merged copy comes back, so every case starts from
        // a fresh CommandLine and the same file.
        const CommandLine run = withRemembered(given, file);
        EXPECT_EQ(run.eolIndex, c.eol) << c.what;
        EXPECT_TRUE(run.timestamps) << c.what;
        EXPECT_TRUE(run.fullHistory) << c.what;
        // The file says colours and the options say no colour, so false in the one must arrive as
        // true in the other.
        EXPECT_TRUE(run.noColour) << c.what;
        EXPECT_EQ(run.dtr, c.dtr) << c.what;
        EXPECT_EQ(run.rts, c.rts) << c.what;
        EXPECT_EQ(run.baud, c.baud) << c.what;
        EXPECT_TRUE(run.framing == c.framing) << c.what;
    }
}

// An empty path is how the options say that there is no file; WithoutAFileNothingIsReadOrWritten
// below shows what the keeper does with one.
TEST(WithRemembered, NoSettingsNamesNoFile) {
    CommandLine options;
    options.noSettings = true;
    EXPECT_TRUE(settingsPathFor(options).empty());
}

// A file that is not there reads as an empty string, so a caller that needs the file to exist has
// to check that itself.
std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Parses with the same rate list as the keeper. The check on validity is an EXPECT because an
// ASSERT returns without a value and cannot stand in a function that returns settings; a file that
// does not parse fails the test, which still goes on.
Settings readSettings(const fs::path& path) {
    const settings::ParsedSettings parsed = settings::parseSettings(readText(path), kBaudRates, kBaudRateCount);
    EXPECT_TRUE(parsed.valid) << parsed.problem;
    return parsed.settings;
}

// A run as main starts it: the file, the command line over it, the window's state.
class SettingsRun : public testing::Test {
protected:
    // The order matters: the keeper reads the file first, the command line is laid over what it
    // remembered, and the window's state takes the file's values before the options so that the
    // options win. A test may call this twice: the keeper is then made anew, while the link and
    // the state carry on.
    void start(const CommandLine& given = CommandLine()) {
        keeper = std::make_unique<SettingsKeeper>(path, kBaudRates, kBaudRateCount);
        const CommandLine options = withRemembered(given, keeper->remembered());
        // An ASSERT in a helper leaves the helper and not the test, so after a failure here the
        // test body goes on without a first frame.
        ASSERT_TRUE(prepareLink(link, options));
        applyRemembered(state, keeper->remembered());
        applyStartOptions(state, options);
        keeper->afterFrame(state, 0.0);  // the first frame
    }

    void writeFile(const std::string& text) {
        fs::create_directories(path.parent_path());
        // The unnamed stream is closed at the end of the statement, so the text is wholly on disk
        // before start() reads it.
        std::ofstream(path, std::ios::binary) << text;
    }

    // The order of these members is needed: path is built from dir, link from platform and state
    // from link. They are destroyed in reverse, so the keeper goes first and the folder last.
    test_support::TempDir dir;
    // The serial-monitor folder does not exist at first. Tests that call writeFile get it from
    // there; in the others the keeper's first write has to make it.
    fs::path path = fs::path(dir.path()) / "serial-monitor" / "settings.ini";
    serial::FakeSerialPlatform platform;
    useSerial link{platform};
    MonitorState state{link};
    std::unique_ptr<SettingsKeeper> keeper;
};

TEST_F(SettingsRun, AChangeIsWrittenAtMostOnceASecondAndTheLastAtExit) {
    start();
    keeper->afterFrame(state, 0.5);
    EXPECT_FALSE(fs::exists(path)) << "nothing changed: nothing written";
    EXPECT_EQ(keeper->secondsUntilDue(0.5), settings::SaveSchedule::kNever) << "and no wake-up asked for";

    // No write has happened yet, so there is no second to wait out and the change goes to disk in
    // the same call.
    state.baudRate = 115200;
    keeper->afterFrame(state, 1.0);
    EXPECT_EQ(readSettings(path).baudRate, 115200) << "the first change at once";

    // The last write was at 1.0, so the next may come at 2.0. The changes at 1.4 and 1.6 both wait
    // for it and go out in one write; at 1.6 there is 0.4 of a second left.
    state.eolIndex = 3;
    keeper->afterFrame(state, 1.4);
    state.hexView = true;
    keeper->afterFrame(state, 1.6);
    EXPECT_EQ(readSettings(path).eolIndex, 0) << "within the second: waits";
    EXPECT_NEAR(keeper->secondsUntilDue(1.6), 0.4, 1e-9);
    // Called without a new frame, as a loop that draws nothing would do: the keeper has to hold
    // the waiting settings itself, and 1.99 is still too early.
    keeper->writeIfDue(1.99);
    EXPECT_EQ(readSettings(path).eolIndex, 0);
    keeper->writeIfDue(2.0);
    EXPECT_EQ(readSettings(path).eolIndex, 3);
    EXPECT_TRUE(readSettings(path).hexView);

    // 2.1 falls within a second of the write at 2.0, so this change is still waiting when the run
    // ends; finish writes it without waiting for 3.0.
    state.recall.remember("AT");
    keeper->afterFrame(state, 2.1);
    keeper->finish(state, 2.2);
    EXPECT_EQ(readSettings(path).recalledLines, std::vector<std::string>{"AT"});
}

TEST_F(SettingsRun, WhatTheCommandLineSetsIsForItsRunAlone) {
    writeFile("[connection]\nend_of_line = lf\n[menu]\ndtr = on\n");
    CommandLine given;
    given.eolIndex = 3;
    given.eolGiven = true;
    given.dtr = false;
    given.dtrGiven = true;
    // Timestamps are turned on for this run, while the file does not name them, so the written
    // value has to stay at the default of off.
    given.timestamps = true;
    start(given);
    EXPECT_EQ(state.eolIndex, 3);
    EXPECT_FALSE(link.dtr());
    // Some real change is needed here, or finish would have nothing to write and the checks below
    // would see the old file.
    state.baudRate = 300;  // a change in the window
    keeper->finish(state, 5.0);
    const Settings written = readSettings(path);
    EXPECT_EQ(written.baudRate, 300);
    // 1 is the index of lf, which the file held; the 3 that the run used must not replace it.
    EXPECT_EQ(written.eolIndex, 1);
    EXPECT_TRUE(written.dtr);
    EXPECT_FALSE(written.timestamps);
}

TEST_F(SettingsRun, TheLineSettingsAreTheFilesWhereTheCommandLineGivesNoneAndAChoiceIsWritten) {
    // Stop bits and flow control are left out of the file, so they start at one and none. The link
    // must then get 7 and even from the file, one from the default and hardware flow control from
    // the command line.
    writeFile("[connection]\ndata_bits = 7\nparity = even\n[menu]\ndtr = off\n");
    CommandLine given;
    given.framing.flowControl = serial::kFlowHardware;
    given.flowGiven = true;
    start(given);
    EXPECT_TRUE(link.lineSettings().sameFraming(
        serial::LineSettings::framing(7, serial::kParityEven, serial::kStopBitsOne, serial::kFlowHardware)));
    EXPECT_FALSE(link.dtr());
    keeper->afterFrame(state, 0.5);
    // writeFile has already made the file, so the search for the word decides: the text it wrote
    // has no flow entry, and one would show that the option had leaked into it.
    EXPECT_FALSE(fs::exists(path) && readText(path).find("flow") != std::string::npos)
        << "the command line's flow control is not a change";

    // A choice made in the window belongs in the file. The write joins it to the file's 7 and
    // even, and leaves flow control at none although the link runs with hardware flow control.
    chooseLineSetting(state, LineSetting::StopBits, serial::kStopBitsTwo);
    keeper->finish(state, 1.0);
    const Settings written = readSettings(path);
    EXPECT_TRUE(written.line ==
                (settings::LineSettings{7, settings::Parity::Even, settings::StopBits::Two, settings::Flow::None}));
    EXPECT_FALSE(written.dtr);
}

TEST_F(SettingsRun, AFileItCannotReadIsToldOnceAndLeftUntilASettingChanges) {
    writeFile("[connection]\nbaud = quick\n");
    ConsoleCapture console;
    start();
    EXPECT_EQ(console.err(), "Settings: cannot read " + path.string() +
                                 " (line 2: baud \"quick\" is not a listed rate); starting with the defaults\n");
    EXPECT_EQ(state.baudRate, 9600);
    // Neither a later frame nor the exit may write while nothing has changed, or the user's text
    // would be lost to the defaults.
    keeper->afterFrame(state, 3.0);
    keeper->finish(state, 4.0);
    EXPECT_EQ(readText(path), "[connection]\nbaud = quick\n");

    // A second run over the same unreadable file, this time with a change. The file is then
    // replaced as a whole: readSettings expects it to parse, so the bad rate must be gone.
    start();
    state.showTimestamps = true;
    keeper->finish(state, 1.0);
    EXPECT_TRUE(readSettings(path).timestamps);
}

TEST_F(SettingsRun, AFileThatCannotBeWrittenIsToldOnce) {
    // A regular file with the folder's name makes it impossible to create the folder, so every
    // write fails, whatever rights the test runs with.
    std::ofstream(fs::path(dir.path()) / "serial-monitor") << "a file where the folder goes";
    ConsoleCapture console;
    start();
    state.baudRate = 300;
    // Three writes come due: at 1.0 at once, at 2.2 for the change made at 1.2, and at exit for
    // the last one. All of them fail, yet a single line may be printed.
    keeper->afterFrame(state, 1.0);
    state.baudRate = 600;
    keeper->afterFrame(state, 1.2);
    keeper->writeIfDue(2.2);
    state.baudRate = 1200;
    keeper->finish(state, 2.5);
    const std::string told = console.err();
    // Looking for the text at position 0 tests that the message starts with it; the reason after
    // the colon comes from the system and is left open.
    EXPECT_EQ(told.rfind("Settings: cannot write " + path.string() + ": ", 0), 0u) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(keeper->secondsUntilDue(3.0), settings::SaveSchedule::kNever) << "no retry on its own";
}

TEST_F(SettingsRun, WithoutAFileNothingIsReadOrWritten) {
    writeFile("[connection]\nbaud = 115200\n");
    // Cleared after writeFile, which needs the path, and before start, which hands it to the
    // keeper. A file with another rate is thus in place, and the state must still show 9600.
    path.clear();
    start();
    EXPECT_EQ(state.baudRate, 9600);
    state.baudRate = 300;
    keeper->finish(state, 1.0);
    // The folder is named through dir because path is empty by now. One entry means that the file
    // written above is still alone there.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(dir.path()) / "serial-monitor"), fs::directory_iterator()),
              1);
}

}  // namespace
