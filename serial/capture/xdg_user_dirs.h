// The XDG documents folder as xdg-user-dir reads it: XDG_DOCUMENTS_DIR from
// user-dirs.dirs in the configuration folder, a shell assignment of "$HOME/..." or of
// an absolute path. The file is read, never run.
#pragma once

#include <filesystem>
#include <string>

namespace serial {

// configHome is $XDG_CONFIG_HOME, empty or relative meaning home/.config. Falls back
// to home/Documents when the file sets no usable XDG_DOCUMENTS_DIR.
std::filesystem::path xdgDocumentsFolder(const std::string& home, const std::string& configHome);
// The configuration folder: configHome when it is absolute, else home/.config.
std::string xdgConfigFolder(const std::string& home, const std::string& configHome);

}  // namespace serial
