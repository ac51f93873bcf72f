// message-box-probe: waits for a message box with the given title, writes its text to
// standard output as UTF-8 and dismisses it as its OK button would. Exit status 0 once
// a box was found and dismissed, 1 when none appeared within 30 seconds.
//     message-box-probe "Serial Monitor"
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "wide_text.h"

namespace {

using test_text::utf8;

constexpr DWORD kWaitMs = 30000;
constexpr DWORD kStepMs = 50;
// The window class of dialog boxes, message boxes among them.
constexpr const wchar_t* kDialogClass = L"#32770";

// The box's text is its one static control with text; the icon's has none.
BOOL CALLBACK collectStaticText(HWND child, LPARAM found) {
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (lstrcmpiW(className, L"Static") != 0) return TRUE;
    const int length = GetWindowTextLengthW(child);
    if (length == 0) return TRUE;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(child, &text[0], length + 1)));
    *reinterpret_cast<std::wstring*>(found) += text;
    return TRUE;
}

std::wstring wideArgument(int index) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring argument = arguments != nullptr && index < count ? arguments[index] : L"";
    LocalFree(arguments);
    return argument;
}

}  // namespace

int main() {
    const std::wstring title = wideArgument(1);
    HWND box = nullptr;
    for (DWORD waited = 0; box == nullptr && waited < kWaitMs; waited += kStepMs) {
        box = FindWindowW(kDialogClass, title.c_str());
        if (box == nullptr) Sleep(kStepMs);
    }
    if (box == nullptr) {
        std::fprintf(stderr, "message-box-probe: no box titled %s\n", utf8(title).c_str());
        return 1;
    }
    std::wstring text;
    EnumChildWindows(box, collectStaticText, reinterpret_cast<LPARAM>(&text));
    const std::string bytes = utf8(text);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return 0;
}
