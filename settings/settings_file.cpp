#include "settings/settings_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "settings/settings_ini.h"

namespace settings {

namespace {

std::string reasonOf(std::error_code code) { return code.message(); }

}  // namespace

LoadedSettings loadSettings(const std::filesystem::path& path, const int32_t* rates, size_t rateCount) {
    LoadedSettings loaded;
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (status.type() == std::filesystem::file_type::not_found) return loaded;
    if (code) {
        loaded.problem = reasonOf(code);
        return loaded;
    }
    if (std::filesystem::is_directory(status)) {
        loaded.problem = reasonOf(std::make_error_code(std::errc::is_a_directory));
        return loaded;
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        loaded.problem = reasonOf(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
        return loaded;
    }
    ParsedSettings parsed = parseSettings(text, rates, rateCount);
    if (!parsed.valid) {
        loaded.problem = parsed.problem;
        return loaded;
    }
    loaded.settings = std::move(parsed.settings);
    return loaded;
}

bool saveSettings(const std::filesystem::path& path, const Settings& settings, std::string& reason) {
    std::error_code code;
    std::filesystem::create_directories(path.parent_path(), code);
    if (code) {
        reason = reasonOf(code);
        return false;
    }
    return replaceFile(path, settingsText(settings), reason);
}

}  // namespace settings
