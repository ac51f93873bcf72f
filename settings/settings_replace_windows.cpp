/*
 * Replaces a file's whole content through a temporary file beside it. The text is written, flushed
 * and closed under the temporary name, and a single move then puts it over the target, so the
 * target is never open for writing here. The steps share one error code: the first failure is
 * kept, and the move runs only while it is zero.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "serial/transports/system_ports.h"
#include "settings/settings_file.h"

namespace settings {

namespace {

// The system's text, as the serial link gives it: one line.
std::string errorText(DWORD code) { return serial::localSystemPorts().errorText(code); }

// WriteFile may take fewer bytes than asked, so each turn goes on from done. The 1 MiB cap keeps
// the size within a DWORD: 2.5 MiB takes at least three writes. Empty text succeeds without a
// call.
bool writeAll(HANDLE file, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

bool replaceFile(const std::filesystem::path& path, const std::string& text, std::string& reason) {
    // One temporary name a process: two monitors writing at once do not share one.
    const std::wstring temporary = path.wstring() + L".new-" + std::to_wstring(GetCurrentProcessId());
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = errorText(GetLastError());
        return false;
    }
    DWORD error = 0;
    if (!writeAll(file, text) || !FlushFileBuffers(file)) error = GetLastError();
    // The file was opened without sharing, so the handle has to be closed before the move. An
    // earlier error is kept over one from closing.
    if (!CloseHandle(file) && error == 0) error = GetLastError();
    if (error == 0 && !MoveFileExW(temporary.c_str(), path.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error == 0) return true;
    DeleteFileW(temporary.c_str());
    reason = errorText(error != 0 ? error : ERROR_WRITE_FAULT);
    return false;
}

}  // namespace settings
