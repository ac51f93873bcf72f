// The settings file on Windows: kept in the roaming application data folder, replaced
// whole by MoveFileEx, and a file that cannot be replaced left as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class WindowsSettingsFile : public testing::Test {
protected:
    WindowsSettingsFile() {
        folder = fs::temp_directory_path() / (L"settings-test-" + std::to_wstring(GetCurrentProcessId()));
        path = folder / L"Serial Monitor" / L"settings.ini";
    }
    ~WindowsSettingsFile() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    size_t filesBeside() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()));
    }

    fs::path folder;
    fs::path path;
};

TEST_F(WindowsSettingsFile, LivesInTheRoamingApplicationDataFolder) {
    const fs::path where = settings::settingsFilePath();
    EXPECT_EQ(where.filename(), L"settings.ini");
    EXPECT_EQ(where.parent_path().filename(), L"Serial Monitor");
    EXPECT_TRUE(fs::is_directory(where.parent_path().parent_path())) << where.u8string();
}

TEST_F(WindowsSettingsFile, IsReplacedWholeAndReadBack) {
    settings::Settings first;
    first.port = "COM3";
    std::string reason;
    ASSERT_TRUE(settings::saveSettings(path, first, reason)) << reason;
    settings::Settings second = first;
    second.recalledLines = {"AT+RST"};
    ASSERT_TRUE(settings::saveSettings(path, second, reason)) << reason;
    const int32_t rates[] = {9600};
    const settings::LoadedSettings loaded = settings::loadSettings(path, rates, 1);
    EXPECT_EQ(loaded.problem, "");
    EXPECT_TRUE(loaded.settings == second);
    EXPECT_EQ(filesBeside(), 1u) << "no temporary file left";
}

// Held open by another program that shares nothing (an editor, a virus scan), the file
// cannot be replaced; Wine, which lets a read-only file be replaced, keeps this rule.
TEST_F(WindowsSettingsFile, AFileThatCannotBeReplacedIsLeftAsItWas) {
    std::string reason;
    ASSERT_TRUE(settings::saveSettings(path, settings::Settings(), reason)) << reason;
    const std::string before = readText(path);
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    settings::Settings changed;
    changed.baudRate = 115200;
    const bool saved = settings::saveSettings(path, changed, reason);
    CloseHandle(held);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(readText(path), before);
    EXPECT_EQ(filesBeside(), 1u) << "no temporary file left";
}

}  // namespace
