// The settings file on disk: written and read back, a file it cannot read, a folder it
// cannot write, and what an atomic write leaves behind.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings_file.h"
#include "settings/settings_ini.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using settings::Settings;

constexpr int32_t kRates[] = {9600, 115200};

settings::LoadedSettings load(const fs::path& path) { return settings::loadSettings(path, kRates, 2); }

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One source for what is saved and what is expected back.
Settings changed() {
    Settings s;
    s.port = "/dev/ttyUSB0";
    s.baudRate = 115200;
    s.recalledLines = {"AT"};
    return s;
}

class SettingsFile : public testing::Test {
protected:
    // Declared before path, which is built from it. The serial-monitor folder is not made here, so
    // a first save has to make it.
    test_support::TempDir dir;
    fs::path path = fs::path(dir.path()) / "serial-monitor" / "settings.ini";
};

TEST_F(SettingsFile, WrittenIntoAFolderMadeForItAndReadBack) {
    std::string reason;
    ASSERT_TRUE(settings::saveSettings(path, changed(), reason)) << reason;
    const settings::LoadedSettings loaded = load(path);
    EXPECT_EQ(loaded.problem, "");
    EXPECT_TRUE(loaded.settings == changed());
    // Written again over the old: one file, no temporary one left beside it.
    Settings again = changed();
    again.baudRate = 9600;
    ASSERT_TRUE(settings::saveSettings(path, again, reason)) << reason;
    EXPECT_TRUE(load(path).settings == again);
    // Counts the folder's entries: the settings file and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsFile, AMissingFileIsAFirstRunWithTheDefaults) {
    // Even the folder is missing here, and that is no problem to report.
    const settings::LoadedSettings loaded = load(path);
    EXPECT_EQ(loaded.problem, "");
    EXPECT_TRUE(loaded.settings == Settings());
}

TEST_F(SettingsFile, AFileItCannotReadGivesTheDefaultsAndWhy) {
    fs::create_directories(path.parent_path());
    writeText(path, "[connection]\nbaud = 115200\nparity = maybe\n");
    settings::LoadedSettings loaded = load(path);
    EXPECT_EQ(loaded.problem, "line 3: parity \"maybe\" is not none, odd, even, mark or space");
    EXPECT_TRUE(loaded.settings == Settings()) << "none of the file, not even its good lines";
    EXPECT_EQ(readText(path), "[connection]\nbaud = 115200\nparity = maybe\n") << "reading leaves it as it was";

    fs::remove(path);
    // A folder in the file's place fails before any line is read, so the problem names no line.
    fs::create_directory(path);
    loaded = load(path);
    EXPECT_EQ(loaded.problem, "Is a directory");
    EXPECT_TRUE(loaded.settings == Settings());
}

// Root writes anywhere the permissions forbid: a read-only mount of the folder, in a mount
// namespace of a child's own, stops root too.
TEST_F(SettingsFile, AFolderItCannotWriteKeepsTheOldFileAndSaysWhy) {
    std::string reason;
    ASSERT_TRUE(settings::saveSettings(path, Settings(), reason)) << reason;
    const std::string before = readText(path);
    const std::string folder = path.parent_path().string();
    // The child has its own copy of memory, so its reason can reach the test through this pipe but
    // not through a variable.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        if (geteuid() == 0) {
            // The order matters. The child leaves the shared mount namespace and makes its mounts
            // private, so nothing spreads back to the parent. Binding the folder onto itself makes
            // it a mount of its own, which the last call can then turn read-only without touching
            // the rest of the file system.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                // A code apart from the 0 and 1 below, so the parent can skip the test where such
                // mounts are not allowed.
                _exit(77);
            }
        } else {
            // Unlike the mount, this changes the real folder, so the parent has to undo it.
            chmod(folder.c_str(), 0555);
        }
        std::string failure;
        const bool saved = settings::saveSettings(path, changed(), failure);
        (void)!write(pipeFds[1], failure.data(), failure.size());
        // Leaves without running destructors or exit handlers; otherwise the child could remove
        // the temporary folder or go on as a second test run. Zero means the save was refused, as
        // it should be.
        _exit(saved ? 1 : 0);
    }
    // With its own write end still open, the parent would wait forever in read() when the child
    // exits without writing.
    close(pipeFds[1]);
    char buffer[256];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Done after the child has ended and before any assertion can leave the test, so the folder
    // can be cleaned up.
    chmod(folder.c_str(), 0755);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as made";
    // A failed or empty read gives an empty string, which the next check rejects.
    const std::string told(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    // The first comes from root's read-only mount, the second from the permissions taken away from
    // an ordinary user.
    EXPECT_TRUE(told == "Read-only file system" || told == "Permission denied") << told;
    EXPECT_EQ(readText(path), before);
    // The refused save must leave no temporary file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SettingsFile, AFolderThatIsAFileCannotBeMade) {
    writeText(path.parent_path(), "a file where the folder goes");
    std::string reason;
    EXPECT_FALSE(settings::saveSettings(path, changed(), reason));
    // The wording is left open; it is enough that the caller gets some reason.
    EXPECT_FALSE(reason.empty());
}

}  // namespace
