// Where "Start logging" logs: the documents folder read from a fake home's XDG files,
// and a file name that the port's name cannot lead out of the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "serial/capture/documents_folder.h"
#include "serial/capture/log_location.h"
#include "serial/capture/xdg_user_dirs.h"
#include "temp_dir.h"
#include "time_zone.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// One user-dirs.dirs file and the folder it should lead to. The paths are given without the
// temporary root, which the test puts in front when it runs.
struct DirsCase {
    const char* name;
    const char* userDirs;    // the contents of user-dirs.dirs; nullptr: no file
    const char* configHome;  // XDG_CONFIG_HOME below the fake root, "" unset, or as given when absolute-less
    const char* expected;    // below the fake root; absolute paths as they are
};

class XdgDocuments : public testing::TestWithParam<DirsCase> {};

TEST_P(XdgDocuments, AreReadFromUserDirsOrFallBack) {
    TempDir root;
    const std::string home = root.path() + "/home/u";
    const std::string param = GetParam().configHome;
    // Only an absolute value is moved below the fake root. A relative one such as "cfg" is passed
    // on as it is, and the file goes to .config in the home, where it must be found because the
    // relative value is ignored.
    const bool rooted = !param.empty() && param[0] == '/';
    const std::string configHome = rooted ? root.path() + param : param;
    const std::string configDir = rooted ? configHome : home + "/.config";
    fs::create_directories(configDir);
    // A null pointer means no file at all, which is a different case from an empty one.
    if (GetParam().userDirs != nullptr) std::ofstream(configDir + "/user-dirs.dirs") << GetParam().userDirs;

    const std::string expected = GetParam().expected;
    // rfind from position 0 asks whether the text begins with "/srv". Such a path comes straight
    // from the file and stays as it is; the others lie below the root.
    const fs::path want = expected.rfind("/srv", 0) == 0 ? fs::path(expected) : fs::path(root.path() + expected);
    EXPECT_EQ(serial::xdgDocumentsFolder(home, configHome), want.lexically_normal());
}

// "$HOMEDIR/x" begins with the letters of $HOME, so a plain prefix match would take it wrongly.
// "$HOME/" stands for the home itself and must not fall back to Documents. The names become test
// names, so they have to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Serial, XdgDocuments, testing::Values(
    DirsCase{"NoFile", nullptr, "", "/home/u/Documents"},
    DirsCase{"AsXdgUserDirsWritesIt",
             "# This file is written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
             "", "/home/u/Dokumente"},
    DirsCase{"Absolute", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "", "/srv/docs"},
    DirsCase{"LastAssignmentWins", "XDG_DOCUMENTS_DIR=\"$HOME/a\"\n  XDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "",
             "/home/u/b"},
    DirsCase{"CommentedOut", "#XDG_DOCUMENTS_DIR=\"$HOME/a\"\n", "", "/home/u/Documents"},
    DirsCase{"DisabledIsHome", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "", "/home/u"},
    DirsCase{"RelativeIsIgnored", "XDG_DOCUMENTS_DIR=\"docs\"\n", "", "/home/u/Documents"},
    DirsCase{"OtherExpansionIsIgnored", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"\n", "", "/home/u/Documents"},
    DirsCase{"EscapesAndBlanks", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" folder\"  # mine\n", "",
             "/home/u/My \"Docs\" folder"},
    DirsCase{"BareValue", "XDG_DOCUMENTS_DIR=$HOME/Papers\n", "", "/home/u/Papers"},
    DirsCase{"ConfigHomeElsewhere", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n", "/cfg", "/home/u/Elsewhere"},
    DirsCase{"RelativeConfigHomeIsIgnored", "XDG_DOCUMENTS_DIR=\"$HOME/Used\"\n", "cfg", "/home/u/Used"}),
    [](const testing::TestParamInfo<DirsCase>& info) { return info.param.name; });

// A port name and the part of it that may appear in a file name.
struct NameCase {
    const char* name;
    std::string port;
    std::string part;
};

class PortFileName : public testing::TestWithParam<NameCase> {};

TEST_P(PortFileName, IsOneSafePartOfTheName) {
    EXPECT_EQ(serial::portFileNamePart(GetParam().port), GetParam().part);
}

// What follows the last slash or backslash counts, and "port" stands in when that is empty or just
// dots. Unsafe characters are replaced byte by byte, so the two UTF-8 bytes of one letter give two
// underscores, and 100 characters are cut to 64.
INSTANTIATE_TEST_SUITE_P(Serial, PortFileName, testing::Values(
    NameCase{"DeviceNode", "/dev/ttyUSB0", "ttyUSB0"},
    NameCase{"ComName", "COM3", "COM3"},
    NameCase{"ById", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
             "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
    NameCase{"WindowsDevicePath", "\\\\.\\COM10", "COM10"},
    NameCase{"ClimbingOut", "../../etc/passwd", "passwd"},
    NameCase{"Dots", "..", "port"},
    NameCase{"EndsWithSeparator", "/dev/", "port"},
    NameCase{"Empty", "", "port"},
    NameCase{"UnsafeCharacters", "a:b*c?d\"e<f>g|h i", "a_b_c_d_e_f_g_h_i"},
    NameCase{"NotAscii", "tty\xc3\xa4", "tty__"},
    NameCase{"Long", std::string(100, 'x'), std::string(64, 'x')}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Reads its fields in the time zone in force when it is called, so a test that sets a zone must do
// so first.
serial::ArrivalTime localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Leaves it to mktime to find out whether summer time applies.
    local.tm_isdst = -1;
    // The 999 ms show that the name cuts fractions off: 07:05:03.999 must give 07-05-03 and not
    // 07-05-04.
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(999);
}

TEST(LogFileName, IsTheLocalStartTimeAndThePort) {
    // POSIX zone strings count westward, so "-9" lies nine hours ahead of UTC and the epoch reads
    // as 09:00 below.
    test_support::InTimeZone zone("<+09>-9");
    EXPECT_EQ(serial::logFileName(localTime(2024, 3, 9, 7, 5, 3), "/dev/ttyUSB0"), "2024-03-09_07-05-03_ttyUSB0.log");
    EXPECT_EQ(serial::logFileName(serial::ArrivalTime{}, "COM3"), "1970-01-01_09-00-00_COM3.log");
}

// The user's own folder, from the environment: a fake home without XDG files.
TEST(LogFolder, IsMadeInTheDocumentsOfHome) {
    TempDir root;
    const std::string home = root.path() + "/home";
    const char* oldHome = std::getenv("HOME");
    // Copied, because the pointer from getenv may no longer hold the old value once setenv has
    // run.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";
    setenv("HOME", home.c_str(), 1);
    // If it stayed set, it could lead to the real user's configuration instead of the fake home.
    unsetenv("XDG_CONFIG_HOME");

    fs::path path;
    std::string reason;
    const bool made = serial::newLogPath("/dev/../dev/ttyACM1", localTime(2025, 12, 31, 23, 59, 58), path, reason);
    // Asked for while the fake home is still in place, since the folder is worked out from the
    // environment.
    const fs::path documents = serial::documentsFolder();

    // Put back before the first ASSERT, which would leave the test early and let later tests run
    // with the fake home.
    if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
    if (oldConfig != nullptr) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    ASSERT_TRUE(made) << reason;
    EXPECT_EQ(documents, fs::path(home + "/Documents"));
    EXPECT_EQ(path, fs::path(home + "/Documents/Serial Monitor/2025-12-31_23-59-58_ttyACM1.log"));
    // newLogPath makes the folders but not the file.
    EXPECT_TRUE(fs::is_directory(path.parent_path()));
    EXPECT_FALSE(fs::exists(path)) << "the log opens it";
}

TEST(LogFolder, ThatCannotBeMadeGivesTheReason) {
    TempDir root;
    // A regular file where a folder is needed makes creating anything below it fail, whatever
    // rights the user has.
    std::ofstream(root.path() + "/file") << "x";
    fs::path path;
    std::string reason;
    EXPECT_FALSE(serial::newLogPath(root.path() + "/file/Serial Monitor", "COM3", {}, path, reason));
    // Only the beginning is compared, as the text after the colon comes from the system.
    EXPECT_EQ(reason.rfind("cannot make the folder " + root.path() + "/file/Serial Monitor: ", 0), 0u) << reason;
}

}  // namespace
