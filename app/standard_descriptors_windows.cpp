#include "app/standard_descriptors.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <string>

namespace {

// A windowed program started from a console gets no handles for the streams that
// were not redirected: those it has are the starter's choice and stay.
bool given(DWORD stream) {
    HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Text mode, as the runtime opens the standard streams it is given.
void openOnConsole(DWORD stream, int fd) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    if (opened < 0) {
        CloseHandle(console);
        return;
    }
    if (opened != fd) {
        _dup2(opened, fd);
        _close(opened);
    }
    SetStdHandle(stream, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

std::wstring wideText(const char* bytes, size_t count) {
    const int size = static_cast<int>(count);
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, bytes, size, &wide[0], length);
    return wide;
}

}  // namespace

// A Windows program has no SIGPIPE, and a standard handle it was not given makes its
// writes fail, which the console buffers drop: nothing can take a closed number here.
void prepareStandardDescriptors() {
    const bool outputGiven = given(STD_OUTPUT_HANDLE);
    const bool errorGiven = given(STD_ERROR_HANDLE);
    // Started from the Start menu or Explorer there is no console to attach to.
    if ((outputGiven && errorGiven) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!outputGiven) openOnConsole(STD_OUTPUT_HANDLE, 1);
    if (!errorGiven) openOnConsole(STD_ERROR_HANDLE, 2);
}

long writeDescriptor(int fd, const char* bytes, size_t count) {
    // The link reads the system's last error after it has written the line before.
    const DWORD lastError = GetLastError();
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    long written = -1;
    if (handle != INVALID_HANDLE_VALUE && isConsole(handle)) {
        // A console's code page is seldom UTF-8; its characters take port names whole.
        const std::wstring text = wideText(bytes, count);
        DWORD done = 0;
        if (WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr)) {
            written = static_cast<long>(count);
        } else {
            errno = EIO;
        }
    } else {
        written = _write(fd, bytes, static_cast<unsigned>(count));
    }
    SetLastError(lastError);
    return written;
}
