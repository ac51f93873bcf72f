// The user's documents and configuration folders, as each system tells them
// (documents_folder_linux.cpp, documents_folder_windows.cpp).
#pragma once

#include <filesystem>

namespace serial {

// Linux: the XDG documents folder, else ~/Documents. Windows: the known folder
// Documents. Empty when the system names none (no home folder).
std::filesystem::path documentsFolder();
// Linux: $XDG_CONFIG_HOME when it is absolute, else ~/.config. Windows: the known folder
// RoamingAppData (%APPDATA%). Empty when the system names none.
std::filesystem::path configFolder();

}  // namespace serial
