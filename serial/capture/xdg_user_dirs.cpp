#include "serial/capture/xdg_user_dirs.h"

#include <fstream>
#include <optional>

namespace serial {

namespace {

constexpr const char* kKey = "XDG_DOCUMENTS_DIR=";

// The value of one assignment: quoted or bare, with backslash escapes, and "$HOME" in
// front standing for home. Nothing for values the shell would expand otherwise or
// that are not absolute.
std::optional<std::string> assignedPath(const std::string& raw, const std::string& home) {
    std::string value;
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
            break;
        } else {
            value += c;
        }
    }
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        value = home + value.substr(5);
    }
    if (value.empty() || value[0] != '/') return std::nullopt;
    return value;
}

}  // namespace

std::string xdgConfigFolder(const std::string& home, const std::string& configHome) {
    return !configHome.empty() && configHome[0] == '/' ? configHome : home + "/.config";
}

std::filesystem::path xdgDocumentsFolder(const std::string& home, const std::string& configHome) {
    const std::string config = xdgConfigFolder(home, configHome);
    std::optional<std::string> documents;
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    // The last assignment wins, as when the shell runs the file.
    while (std::getline(dirs, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, std::char_traits<char>::length(kKey), kKey) != 0) continue;
        if (auto path = assignedPath(line.substr(start + std::char_traits<char>::length(kKey)), home)) documents = path;
    }
    std::filesystem::path folder = std::filesystem::path(documents.value_or(home + "/Documents")).lexically_normal();
    if (folder.filename().empty() && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

}  // namespace serial
