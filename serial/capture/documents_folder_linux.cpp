/*
 * Finds the user's folders from HOME, XDG_CONFIG_HOME and, where HOME is unset or empty, the
 * account's passwd entry. The environment is read anew on each call, and the XDG rules themselves
 * are left to the xdg functions.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "serial/capture/documents_folder.h"
#include "serial/capture/xdg_user_dirs.h"

namespace serial {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the callers.
    return value != nullptr ? value : "";
}

// $HOME, else the account's home folder.
std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        home = found->pw_dir;
    }
    return home;
}

}  // namespace

std::filesystem::path documentsFolder() {
    const std::string home = homeFolder();
    if (home.empty()) return {};
    return xdgDocumentsFolder(home, environment("XDG_CONFIG_HOME"));
}

std::filesystem::path configFolder() {
    const std::string configHome = environment("XDG_CONFIG_HOME");
    const std::string home = homeFolder();
    // With no home and XDG_CONFIG_HOME "conf" this gives "/.config", which differs from configHome
    // and so ends as an empty path.
    const std::string folder = xdgConfigFolder(home, configHome);
    // Without a home, only an absolute XDG_CONFIG_HOME names one.
    return home.empty() && folder != configHome ? std::filesystem::path() : std::filesystem::path(folder);
}

}  // namespace serial
