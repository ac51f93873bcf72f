#include "app/startup_failure.h"

#include <windows.h>

#include <iostream>

namespace {

constexpr const wchar_t* kBoxTitle = L"Serial Monitor";

std::wstring wideText(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    }
    return wide;
}

}  // namespace

// Started from the Start menu, the program has no console: the box is all the user sees.
void tellStartupFailure(const std::string& line, const std::string& boxText) {
    std::cerr << line << std::endl;
    MessageBoxW(nullptr, wideText(boxText).c_str(), kBoxTitle, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
