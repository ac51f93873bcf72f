/*
 * Opens one end of a COM port pair with blocking Win32 calls and moves bytes through it, and asks
 * the test harness to unplug a pair. Both writeAll and receive set the handle's time-outs anew
 * before their transfer, so neither depends on what the other left. A failed open shows in isOpen,
 * which callers check first.
 */
#include "com_device.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace test_ports {

ComDevice::ComDevice(const std::string& name) {
    // The device prefix is what lets names from COM10 upwards open.
    const std::string path = "\\\\.\\" + name;
    handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

ComDevice::~ComDevice() {
    if (isOpen()) CloseHandle(handle_);
}

bool ComDevice::writeAll(const std::string& bytes) {
    COMMTIMEOUTS limits{};
    limits.WriteTotalTimeoutConstant = 5000;
    DWORD written = 0;
    return SetCommTimeouts(handle_, &limits) &&
           WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string ComDevice::receive(size_t count, DWORD timeoutMs) {
    // Each read returns as soon as any byte has come, or after the time left.
    std::string received;
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (received.size() < count) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) break;
        COMMTIMEOUTS limits{};
        limits.ReadIntervalTimeout = MAXDWORD;
        limits.ReadTotalTimeoutMultiplier = MAXDWORD;
        // At least 1, since now is below end here; the waiting read needs a constant above zero.
        limits.ReadTotalTimeoutConstant = static_cast<DWORD>(end - now);
        char chunk[4096];
        DWORD got = 0;
        // Capped at what is still missing, so later bytes stay in the port for the next call.
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof(chunk), count - received.size()));
        if (!SetCommTimeouts(handle_, &limits) || !ReadFile(handle_, chunk, wanted, &got, nullptr)) break;
        received.append(chunk, got);
    }
    return received;
}

bool unplugPair(const std::string& port, DWORD timeoutMs) {
    const char* control = std::getenv("SERIAL_TEST_PORT_CONTROL");
    if (control == nullptr) return false;
    const std::string folder = std::string(control) + "\\";
    // An empty file is the request; the harness answers with a file of its own, polled for below.
    std::ofstream(folder + "unplug-" + port).close();
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (GetFileAttributesA((folder + "unplugged-" + port).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace test_ports
