// "Save history": the store's received bytes exactly, in a new file named as logs are,
// never appended to one that is there, and one console line either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "gui/window/history_save.h"
#include "history/markers.h"
#include "serial/capture/log_location.h"
#include "temp_dir.h"
#include "time_zone.h"

namespace {

using namespace std::string_literals;

const serial::ArrivalTime kNoon = serial::ArrivalTime{} + std::chrono::hours(12);

// Opened as binary, so that no platform turns "\r\n" into "\n" and hides a wrong byte. A file that
// cannot be opened reads as empty.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class SaveHistory : public ::testing::Test {
protected:
    // Two runs of device bytes with a marker before each: the first has a zero byte and one that
    // is no UTF-8, the second no line feed at its end.
    SaveHistory() {
        store.appendMarker(history::MarkerKind::Connected, history::markerText(history::MarkerKind::Connected, "COM1", 9600),
                           kNoon);
        store.appendReceived("boot\0\xff\r\n"s, kNoon);
        store.appendMarker(history::MarkerKind::Unplugged, history::markerText(history::MarkerKind::Unplugged, "COM1", 9600),
                           kNoon);
        store.appendReceived("again, no line feed", kNoon);
    }
    // Port and time are fixed, so a second call asks for the same file name as the first.
    bool save() { return saveHistory(store, folder, "/dev/ttyUSB0", kNoon, out, err); }

    test_support::InTimeZone zone{"UTC0"};
    test_support::TempDir dir;
    // Built from `dir`, so it must be declared after it. The fixture does not make this folder:
    // saving has to.
    std::filesystem::path folder = std::filesystem::path(dir.path()) / "Serial Monitor";
    history::HistoryStore store;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(SaveHistory, WritesTheReceivedBytesExactlyToANewFileNamedAsLogsAre) {
    ASSERT_TRUE(save()) << err.str();
    const std::filesystem::path path = folder / serial::logFileName(kNoon, "/dev/ttyUSB0");
    EXPECT_EQ(fileText(path), "boot\0\xff\r\nagain, no line feed"s) << "markers are not device bytes";
    EXPECT_EQ(out.str(), "Saved the history to " + path.u8string() + "\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(SaveHistory, ANameTakenGetsANumberAndNoFileIsAppendedTo) {
    const std::filesystem::path taken = folder / serial::logFileName(kNoon, "/dev/ttyUSB0");
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the first save.
    std::ofstream(taken) << "a log";
    ASSERT_TRUE(save());
    ASSERT_TRUE(save());
    EXPECT_EQ(fileText(taken), "a log");
    // The stem is the name without ".log"; the number goes between the two and starts at 2.
    const std::string stem = taken.stem().u8string();
    EXPECT_EQ(fileText(folder / (stem + "-2.log")), "boot\0\xff\r\nagain, no line feed"s);
    EXPECT_TRUE(std::filesystem::exists(folder / (stem + "-3.log")));
}

TEST_F(SaveHistory, AFolderThatCannotBeMadeIsOneLineOnTheErrorStream) {
    std::ofstream(folder) << "a file where the folder would be";
    EXPECT_FALSE(save());
    EXPECT_EQ(out.str(), "");
    const std::string line = err.str();
    // Compares the start of the line; what follows "cannot make the folder" is left open.
    EXPECT_EQ(line.rfind("Saving the history to " + (folder / serial::logFileName(kNoon, "/dev/ttyUSB0")).u8string() +
                                  " failed: cannot make the folder",
                              0),
              0u)
        << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

}  // namespace
