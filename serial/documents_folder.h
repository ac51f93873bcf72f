// The user's documents folder, as each system tells it (documents_folder_linux.cpp,
// documents_folder_windows.cpp).
#pragma once

#include <filesystem>

namespace serial {

// Linux: the XDG documents folder, else ~/Documents. Windows: the known folder
// Documents. Empty when the system names none (no home folder).
std::filesystem::path documentsFolder();

}  // namespace serial
