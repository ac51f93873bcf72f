#include "ports_registry.h"

#include <windows.h>
// initguid.h first: this file holds its own copy of the Ports class GUID.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

namespace test_ports {
namespace {

bool failed(uint32_t& errorCode) {
    errorCode = GetLastError();
    return false;
}

std::wstring wideText(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

}  // namespace

bool registerPort(const std::string& friendlyName, uint32_t& errorCode) {
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    if (set == INVALID_HANDLE_VALUE) return failed(errorCode);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    bool done = SetupDiCreateDeviceInfoA(set, "PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr, DICD_GENERATE_ID,
                                         &device);
    if (done && !friendlyName.empty()) {
        const std::wstring name = wideText(friendlyName);
        const auto* bytes = reinterpret_cast<const BYTE*>(name.c_str());
        done = SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, bytes,
                                                 static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    }
    done = done && SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr);
    if (!done) failed(errorCode);
    SetupDiDestroyDeviceInfoList(set);
    return done;
}

bool removeAllPorts(uint32_t& errorCode) {
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, 0);
    if (set == INVALID_HANDLE_VALUE) return failed(errorCode);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    bool done = true;
    for (DWORD index = 0; done && SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        done = SetupDiRemoveDevice(set, &device);
    }
    if (!done) failed(errorCode);
    SetupDiDestroyDeviceInfoList(set);
    return done;
}

}  // namespace test_ports
