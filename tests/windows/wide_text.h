// UTF-8 and the UTF-16 of Windows' wide calls, for the test helpers.
#pragma once

#include <windows.h>

#include <string>

namespace test_text {

// Each direction calls Windows twice, first for the converted length and then to fill a string of
// that size. Passing explicit sizes keeps embedded nulls and adds no terminator.
inline std::string utf8(const std::wstring& text) {
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    // Empty input or a failed call gives 0, hence an empty result.
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &bytes[0], length, nullptr, nullptr);
    return bytes;
}

inline std::wstring wide(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    // Counts UTF-16 units, not characters: a four-byte UTF-8 sequence becomes a surrogate pair, so
    // length is 2.
    std::wstring characters(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &characters[0], length);
    return characters;
}

}  // namespace test_text
