/*
 * Adds and removes Ports class devices through SetupAPI device information sets, each call opening
 * its own set, destroying it before returning and setting errorCode only on failure.
 */
#include "ports_registry.h"

#include <windows.h>
// initguid.h first: this file holds its own copy of the Ports class GUID.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include "wide_text.h"

namespace test_ports {
namespace {

// Returns false so that a caller can store the code and return in one statement.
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
    // DICD_GENERATE_ID makes a unique instance from the name PORTS, so repeated calls add separate
    // devices.
    bool done = SetupDiCreateDeviceInfoA(set, "PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr, DICD_GENERATE_ID,
                                         &device);
    if (done && !friendlyName.empty()) {
        const std::wstring name = test_text::wide(friendlyName);
        const auto* bytes = reinterpret_cast<const BYTE*>(name.c_str());
        // The size is in bytes and includes the terminator: "COM1" takes (4 + 1) * 2 = 10.
        done = SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, bytes,
                                                 static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    }
    done = done && SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr);
    // Read the code before the set is destroyed, as that call may overwrite it.
    if (!done) failed(errorCode);
    SetupDiDestroyDeviceInfoList(set);
    return done;
}

bool removeAllPorts(uint32_t& errorCode) {
    // Without DIGCF_PRESENT the set also holds devices that are not present.
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, 0);
    if (set == INVALID_HANDLE_VALUE) return failed(errorCode);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    bool done = true;
    // The end of the enumeration leaves done true, so an empty class counts as success.
    for (DWORD index = 0; done && SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        done = SetupDiRemoveDevice(set, &device);
    }
    if (!done) failed(errorCode);
    SetupDiDestroyDeviceInfoList(set);
    return done;
}

}  // namespace test_ports
