// console-host: plays the Command Prompt that a user starts a windowed program from.
// It makes a console of its own, starts the program on it without handing over any
// standard stream (only standard output goes to FILE with --stdout), waits until TEXT
// shows in the console or in FILE, closes the program's windows as their close box
// would, and writes the program's exit status and then the console's lines to its own
// standard output, as UTF-8.
//     console-host TEXT [--stdout FILE] PROGRAM
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wide_text.h"

namespace {

using test_text::utf8;

constexpr DWORD kWaitMs = 30000;
constexpr DWORD kStepMs = 50;
// Wide enough that no line of the program wraps.
constexpr COORD kConsoleSize{1024, 300};

// The console's lines, without the blanks that fill each one to the buffer's width.
std::string consoleText() {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::string text;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) return text;
    std::vector<wchar_t> row(static_cast<size_t>(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
        std::wstring line(row.data(), read);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += utf8(line) + "\n";
    }
    CloseHandle(console);
    return text;
}

std::string fileText(const std::wstring& path) {
    if (path.empty()) return std::string();
    std::stringstream content;
    content << std::ifstream(path.c_str(), std::ios::binary).rdbuf();
    return content.str();
}

BOOL CALLBACK closeWindowOf(HWND window, LPARAM process) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(process) && IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 3) return 2;
    const std::string awaited = utf8(arguments[1]);
    int next = 2;
    std::wstring outputPath;
    if (std::wstring(arguments[next]) == L"--stdout" && count >= 5) {
        outputPath = arguments[next + 1];
        next += 2;
    }
    std::wstring commandLine = L"\"" + std::wstring(arguments[next]) + L"\"";
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);

    FreeConsole();
    if (!AllocConsole()) return 2;
    SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE), kConsoleSize);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    HANDLE output = nullptr;
    if (!outputPath.empty()) {
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0,
                             nullptr);
        if (output == INVALID_HANDLE_VALUE) return 2;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
    }
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, output != nullptr, 0, nullptr, nullptr, &startup,
                        &child)) {
        return 2;
    }
    for (DWORD waited = 0; waited < kWaitMs; waited += kStepMs) {
        if (consoleText().find(awaited) != std::string::npos || fileText(outputPath).find(awaited) != std::string::npos) {
            break;
        }
        if (WaitForSingleObject(child.hProcess, kStepMs) == WAIT_OBJECT_0) break;
    }
    // The text can come before the window that shows it too (a message box after its line),
    // so the close goes on until the program has ended.
    DWORD status = 259;
    for (DWORD waited = 0; waited < kWaitMs; waited += kStepMs) {
        EnumWindows(closeWindowOf, static_cast<LPARAM>(child.dwProcessId));
        if (WaitForSingleObject(child.hProcess, kStepMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(child.hProcess, &status);
            break;
        }
    }
    if (output != nullptr) CloseHandle(output);

    const std::string result = std::to_string(status) + "\n" + consoleText();
    DWORD written = 0;
    WriteFile(report, result.data(), static_cast<DWORD>(result.size()), &written, nullptr);
    LocalFree(arguments);
    return 0;
}
