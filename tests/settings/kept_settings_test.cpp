// What a run writes back: what the user changed, never what the command line set for it.
#include <gtest/gtest.h>

#include "settings/settings.h"

namespace {

using settings::Settings;

TEST(KeptSettings, TheRunsOwnStartIsTheFilesAndChangesAreKept) {
    Settings file;
    file.eolIndex = 1;
    file.baudRate = 9600;
    file.dtr = true;
    file.portRates = {{"/dev/ttyUSB0", 9600}, {"/dev/ttyUSB1", 300}};
    // Started with --eol crlf --dtr off and a PORT at 115200 from the command line.
    Settings start = file;
    start.eolIndex = 3;
    start.dtr = false;
    start.portRates["/dev/ttyUSB0"] = 115200;

    EXPECT_TRUE(settings::keptSettings(file, start, start) == file) << "an untouched run keeps the file";

    Settings current = start;
    current.dtr = true;                                // ticked back in the menu
    current.timestamps = true;                         // a toggle the command line did not set
    current.portRates["/dev/ttyUSB1"] = 2000000;       // another port used at another rate
    current.portRates["/dev/ttyACM0"] = 57600;         // a port new to the file
    current.recalledLines = {"AT"};
    const Settings kept = settings::keptSettings(file, start, current);
    EXPECT_EQ(kept.eolIndex, 1) << "the command line's end of line is not kept";
    EXPECT_TRUE(kept.dtr);
    EXPECT_TRUE(kept.timestamps);
    const std::map<std::string, int32_t> rates = {
        {"/dev/ttyUSB0", 9600}, {"/dev/ttyUSB1", 2000000}, {"/dev/ttyACM0", 57600}};
    EXPECT_EQ(kept.portRates, rates);
    EXPECT_EQ(kept.recalledLines, std::vector<std::string>{"AT"});

    current.eolIndex = 0;  // changed in the window after all
    EXPECT_EQ(settings::keptSettings(file, start, current).eolIndex, 0);
}

TEST(KeptSettings, EachLineSettingIsKeptOnItsOwn) {
    Settings file;
    file.line.dataBits = 7;
    // Started with --flow hard; the stop bits changed in the window.
    Settings start = file;
    start.line.flow = settings::Flow::Hard;
    Settings current = start;
    current.line.stopBits = settings::StopBits::Two;
    const settings::LineSettings kept = settings::keptSettings(file, start, current).line;
    EXPECT_TRUE(kept == (settings::LineSettings{7, settings::Parity::None, settings::StopBits::Two, settings::Flow::None}));
}

}  // namespace
