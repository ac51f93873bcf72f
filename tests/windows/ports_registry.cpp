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

}  // namespace

bool registerPort(const std::string& friendlyName, uint32_t& errorCode) {
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    if (set == INVALID_HANDLE_VALUE) return failed(errorCode);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    bool done = SetupDiCreateDeviceInfoA(set, "PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr, DICD_GENERATE_ID,
                                         &device);
    if (done && !friendlyName.empty()) {
        const auto* bytes = reinterpret_cast<const BYTE*>(friendlyName.c_str());
        done = SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, bytes,
                                                 static_cast<DWORD>(friendlyName.size() + 1));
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
