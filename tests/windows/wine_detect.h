// Whether the tests run under Wine rather than on Windows. Wine differs where a
// test needs what only a real driver does: it does not keep a second opener off a
// port, and it sets every rate without a standard constant to 38400.
#pragma once

#include <windows.h>

namespace test_ports {

inline bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace test_ports
