#include "serial/serial_platform_windows.h"

#include <windows.h>
// initguid.h first: this file holds the storage of the Ports class GUID.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "serial/device_text.h"
#include "serial/utf8_text.h"

namespace serial {
namespace {

// How long waitForInput sleeps between two looks at the waiting count. Sleep rounds
// up to the system's timer tick, so the real slice is up to about 16 ms.
constexpr uint32_t kPollSliceMs = 1;

HANDLE toHandle(PortHandle port) { return reinterpret_cast<HANDLE>(port); }

// The waiting count without touching the saved error: false when the query failed.
bool queryWaiting(PortHandle port, DWORD& waiting) {
    COMSTAT status{};
    if (!ClearCommError(toHandle(port), nullptr, &status)) return false;
    waiting = status.cbInQue;
    return true;
}

// The driver's present device-control block.
bool readBlock(PortHandle port, DCB& block) {
    block = DCB{};
    block.DCBlength = sizeof(block);
    return GetCommState(toHandle(port), &block);
}

std::string trimmedLineEnd(std::string text) {
    const size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace

bool WindowsSerialPlatform::failWithLastError() { return fail(GetLastError()); }

bool WindowsSerialPlatform::fail(uint32_t code) {
    lastError_ = code;
    return false;
}

PortHandle WindowsSerialPlatform::openExclusive(const std::string& deviceName) {
    const std::string path = "\\\\.\\" + deviceName;
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return kNoPort;
    }
    return reinterpret_cast<PortHandle>(port);
}

bool WindowsSerialPlatform::close(PortHandle port) { return CloseHandle(toHandle(port)) || failWithLastError(); }

bool WindowsSerialPlatform::readLineSettings(PortHandle port, LineSettings& settings) {
    DCB block;
    if (!readBlock(port, block)) return failWithLastError();
    settings.baudRate = block.BaudRate;
    settings.byteSize = block.ByteSize;
    // The platform-neutral parity and stop-bit codes are the DCB's own.
    settings.parity = block.Parity;
    settings.stopBits = block.StopBits;
    return true;
}

bool WindowsSerialPlatform::applyLineSettings(PortHandle port, const LineSettings& settings) {
    DCB block;
    if (!readBlock(port, block)) return failWithLastError();
    block.BaudRate = settings.baudRate;
    block.ByteSize = settings.byteSize;
    block.Parity = settings.parity;
    block.StopBits = settings.stopBits;
    return SetCommState(toHandle(port), &block) || failWithLastError();
}

bool WindowsSerialPlatform::applyTimeouts(PortHandle port, const Timeouts& timeouts) {
    COMMTIMEOUTS limits{};
    limits.ReadIntervalTimeout = timeouts.readIntervalMs;
    limits.ReadTotalTimeoutMultiplier = 0;
    limits.ReadTotalTimeoutConstant = timeouts.readTotalConstantMs;
    limits.WriteTotalTimeoutMultiplier = 0;
    limits.WriteTotalTimeoutConstant = timeouts.writeTotalConstantMs;
    return SetCommTimeouts(toHandle(port), &limits) || failWithLastError();
}

void WindowsSerialPlatform::purge(PortHandle port) { PurgeComm(toHandle(port), PURGE_TXCLEAR | PURGE_RXCLEAR); }

bool WindowsSerialPlatform::countWaitingBytes(PortHandle port, uint32_t& waiting) {
    DWORD count = 0;
    if (!queryWaiting(port, count)) return failWithLastError();
    waiting = count;
    return true;
}

bool WindowsSerialPlatform::read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) {
    DWORD got = 0;
    if (!ReadFile(toHandle(port), buffer, count, &got, nullptr)) return failWithLastError();
    bytesRead = got;
    return true;
}

bool WindowsSerialPlatform::write(PortHandle port, const void* buffer, uint32_t length) {
    DWORD written = 0;
    if (!WriteFile(toHandle(port), buffer, length, &written, nullptr)) return failWithLastError();
    return written == length || fail(ERROR_TIMEOUT);
}

std::string WindowsSerialPlatform::errorText(uint32_t code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? trimmedLineEnd(std::string(text, length)) : std::string();
    LocalFree(text);
    return message.empty() ? "Unknown error " + std::to_string(code) : message;
}

void WindowsSerialPlatform::sleepMs(uint32_t milliseconds) {
    if (config_.sleep) {
        config_.sleep(milliseconds);
    } else {
        Sleep(milliseconds);
    }
}

bool WindowsSerialPlatform::waitForInput(PortHandle port, uint32_t timeoutMs) {
    const uint64_t end = nowMs() + timeoutMs;
    for (;;) {
        DWORD waiting = 0;
        // A failing query wakes the caller too: its own status query reports it.
        if (!queryWaiting(port, waiting) || waiting > 0) return true;
        const uint64_t now = nowMs();
        if (now >= end) return false;
        Sleep(static_cast<DWORD>(std::min<uint64_t>(kPollSliceMs, end - now)));
    }
}

void WindowsSerialPlatform::pauseWatching(PortHandle port, uint32_t milliseconds,
                                          const std::function<void()>& onInput) {
    DWORD waiting = 0;
    if (config_.sleep) {
        config_.sleep(milliseconds);
        if (queryWaiting(port, waiting) && waiting > 0) onInput();
        return;
    }
    const uint64_t end = nowMs() + milliseconds;
    for (uint64_t now = nowMs(); now < end; now = nowMs()) {
        if (!waitForInput(port, static_cast<uint32_t>(end - now))) continue;
        if (!queryWaiting(port, waiting) || waiting == 0) {
            // Woken by a failing port: nothing to drain, so wait out the rest blind.
            const uint64_t later = nowMs();
            sleepMs(later < end ? static_cast<uint32_t>(end - later) : 0);
            return;
        }
        onInput();
    }
}

uint64_t WindowsSerialPlatform::nowMs() { return GetTickCount64(); }

bool WindowsSerialPlatform::meansDeviceGone(uint32_t code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_NOT_READY:
        case ERROR_OPERATION_ABORTED:
        case ERROR_DEVICE_REMOVED:
            return true;
        default:
            return false;
    }
}

namespace {

// The friendly-name buffer: at most kFriendlyNameMaxBytes characters and the zero.
constexpr size_t kFriendlyNameBufferChars = kFriendlyNameMaxBytes + 1;

std::string utf8Text(const wchar_t* text, size_t length) {
    const int size = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<size_t>(std::max(bytes, 0)), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, size, &converted[0], bytes, nullptr, nullptr);
    return converted;
}

}  // namespace

bool WindowsSerialPlatform::enumerate(std::vector<EnumeratedDevice>& devices) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return failWithLastError();
    devices.clear();
    SP_DEVINFO_DATA record{};
    record.cbSize = sizeof(record);
    // The enumeration ends at the first index without a device, normally with
    // ERROR_NO_MORE_ITEMS.
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &record); ++index) {
        EnumeratedDevice device;
        // The wide call: the ANSI one turns what the code page lacks into '?', and a
        // localised name ("USB-Serielles Gerät (COM1)") would lose its letters.
        wchar_t name[kFriendlyNameBufferChars] = {};
        if (SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_FRIENDLYNAME, nullptr,
                                              reinterpret_cast<BYTE*>(name), sizeof(name), nullptr)) {
            device.hasFriendlyName = true;
            // A name stored without its zero still ends inside the buffer.
            const std::string text = utf8Text(name, wcsnlen(name, kFriendlyNameBufferChars - 1));
            // A driver's name is shown and logged as a device's own strings are on Linux.
            device.friendlyName = utf8Prefix(safeDescription(text), kFriendlyNameMaxBytes);
        } else {
            device.errorCode = GetLastError();
        }
        devices.push_back(device);
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
}

SerialPlatform& systemPlatform() {
    static WindowsSerialPlatform platform;
    return platform;
}

}  // namespace serial
