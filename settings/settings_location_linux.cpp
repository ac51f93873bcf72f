#include "serial/capture/documents_folder.h"
#include "settings/settings_file.h"

namespace settings {

std::filesystem::path settingsFilePath() {
    const std::filesystem::path folder = serial::configFolder();
    if (folder.empty()) return {};
    return folder / "serial-monitor" / "settings.ini";
}

}  // namespace settings
