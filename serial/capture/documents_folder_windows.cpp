/*
 * Asks the Windows shell for the known folders; a failed query gives an empty path.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "serial/capture/documents_folder.h"

namespace serial {

namespace {

std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
    PWSTR wide = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &wide))) folder = wide;
    // The shell allocates the string for the caller to free, and CoTaskMemFree accepts null.
    CoTaskMemFree(wide);
    return folder;
}

}  // namespace

std::filesystem::path documentsFolder() { return knownFolder(FOLDERID_Documents); }

std::filesystem::path configFolder() { return knownFolder(FOLDERID_RoamingAppData); }

}  // namespace serial
