/*
 * Asks the shell for the Documents known folder.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "serial/documents_folder.h"

namespace serial {

std::filesystem::path documentsFolder() {
    PWSTR wide = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &wide))) folder = wide;
    // Needed after a failure too; freeing null does nothing.
    CoTaskMemFree(wide);
    return folder;
}

}  // namespace serial
