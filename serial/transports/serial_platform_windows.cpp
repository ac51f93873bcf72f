#include "serial/transports/serial_platform_windows.h"

#include <windows.h>
// initguid.h first: this file holds the storage of the Ports class GUID.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "serial/link/device_text.h"
#include "serial/transports/system_wake.h"
#include "text/utf8_text.h"

namespace serial {
namespace {

// The friendly-name buffer: at most kFriendlyNameMaxBytes of text and its zero.
constexpr DWORD kFriendlyNameBufferBytes = kFriendlyNameMaxBytes + 1;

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

class EventWake : public ReaderWake {
public:
    EventWake() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~EventWake() override {
        if (event_ != nullptr) CloseHandle(event_);
    }
    void signal() override { SetEvent(event_); }
    HANDLE event() const { return event_; }

private:
    HANDLE event_;
};

HANDLE eventOf(ReaderWake& wake) { return static_cast<EventWake&>(wake).event(); }

// One overlapped transfer on a port, with its own event.
class Overlapped {
public:
    Overlapped() { record_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() {
        if (record_.hEvent != nullptr) CloseHandle(record_.hEvent);
    }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    OVERLAPPED* record() { return &record_; }
    HANDLE event() const { return record_.hEvent; }
    // After ReadFile or WriteFile returned `started`: waits for the transfer to end.
    bool finish(HANDLE port, BOOL started, DWORD& transferred) {
        if (started) return GetOverlappedResult(port, &record_, &transferred, FALSE) != 0;
        if (GetLastError() != ERROR_IO_PENDING) return false;
        return GetOverlappedResult(port, &record_, &transferred, TRUE) != 0;
    }

private:
    OVERLAPPED record_{};
};

// RTS/CTS, XON/XOFF or neither. Leaving the handshake gives RTS back to the program
// (raised, as at open; the link sets it as chosen afterwards); DTR stays as it is.
void setFlowControl(DCB& block, uint8_t flowControl) {
    const bool hardware = flowControl == kFlowHardware;
    const bool software = flowControl == kFlowSoftware;
    block.fOutxCtsFlow = hardware;
    block.fOutxDsrFlow = FALSE;
    block.fDsrSensitivity = FALSE;
    if (hardware) {
        block.fRtsControl = RTS_CONTROL_HANDSHAKE;
    } else if (block.fRtsControl == RTS_CONTROL_HANDSHAKE || block.fRtsControl == RTS_CONTROL_TOGGLE) {
        block.fRtsControl = RTS_CONTROL_ENABLE;
    }
    block.fOutX = software;
    block.fInX = software;
    block.fTXContinueOnXoff = TRUE;
    block.XonChar = 0x11;
    block.XoffChar = 0x13;
    // Windows' own defaults: XOFF when the input queue is nearly full, XON when it has room.
    if (block.XonLim == 0) block.XonLim = 2048;
    if (block.XoffLim == 0) block.XoffLim = 512;
}

std::string trimmedLineEnd(std::string text) {
    const size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace

thread_local uint32_t WindowsSerialPlatform::lastError_ = 0;

bool WindowsSerialPlatform::failWithLastError() { return fail(GetLastError()); }

bool WindowsSerialPlatform::fail(uint32_t code) {
    lastError_ = code;
    return false;
}

PortHandle WindowsSerialPlatform::openExclusive(const std::string& deviceName) {
    const std::string path = "\\\\.\\" + deviceName;
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return kNoPort;
    }
    // Under Wine the name of an unplugged device still opens, as no device at all:
    // a port is a character device, and anything else counts as not there.
    if (GetFileType(port) != FILE_TYPE_CHAR) {
        CloseHandle(port);
        fail(ERROR_FILE_NOT_FOUND);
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
    settings.flowControl = block.fOutxCtsFlow ? kFlowHardware : (block.fOutX ? kFlowSoftware : kFlowNone);
    return true;
}

bool WindowsSerialPlatform::applyLineSettings(PortHandle port, const LineSettings& settings) {
    DCB block;
    if (!readBlock(port, block)) return failWithLastError();
    block.BaudRate = settings.baudRate;
    block.ByteSize = settings.byteSize;
    block.Parity = settings.parity;
    block.StopBits = settings.stopBits;
    setFlowControl(block, settings.flowControl);
    return SetCommState(toHandle(port), &block) || failWithLastError();
}

bool WindowsSerialPlatform::applyTimeouts(PortHandle port, const Timeouts& timeouts) {
    // Time-outs MAXDWORD/MAXDWORD/n never complete under Wine, and MAXDWORD/0/0 stays
    // pending there: the read time-outs stay 0/0/0.
    COMMTIMEOUTS limits{};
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
    Overlapped transfer;
    DWORD got = 0;
    const BOOL started = ReadFile(toHandle(port), buffer, count, nullptr, transfer.record());
    if (!transfer.finish(toHandle(port), started, got)) return failWithLastError();
    bytesRead = got;
    return true;
}

WriteOutcome WindowsSerialPlatform::write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                                          uint32_t& written) {
    Overlapped transfer;
    DWORD taken = 0;
    written = 0;
    const BOOL started = WriteFile(toHandle(port), buffer, length, nullptr, transfer.record());
    bool stopped = false;
    if (!started && GetLastError() == ERROR_IO_PENDING) {
        const HANDLE waits[2] = {transfer.event(), eventOf(stop)};
        stopped = WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
        if (stopped) CancelIoEx(toHandle(port), transfer.record());
    } else if (!started) {
        failWithLastError();
        return WriteOutcome::Failed;
    }
    // Done or cancelled, the transfer is over once its result is in.
    const bool done = GetOverlappedResult(toHandle(port), transfer.record(), &taken, TRUE) != 0;
    written = taken;
    if (stopped && taken < length) return WriteOutcome::Stopped;
    if (!done) {
        failWithLastError();
        return WriteOutcome::Failed;
    }
    if (taken == length) return WriteOutcome::Done;
    fail(ERROR_TIMEOUT);
    return WriteOutcome::Failed;
}

uint32_t WindowsSerialPlatform::currentErrorCode() { return GetLastError(); }

bool WindowsSerialPlatform::setModemLines(PortHandle port, bool dtr, bool rts) {
    if (!EscapeCommFunction(toHandle(port), dtr ? SETDTR : CLRDTR)) return failWithLastError();
    return EscapeCommFunction(toHandle(port), rts ? SETRTS : CLRRTS) || failWithLastError();
}

bool WindowsSerialPlatform::offersOneAndHalfStopBits() const { return true; }

OpenRefusal WindowsSerialPlatform::refusalOf(uint32_t code) {
    if (code == ERROR_FILE_NOT_FOUND) return OpenRefusal::Missing;
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) return OpenRefusal::Held;
    return OpenRefusal::Other;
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

std::unique_ptr<ReaderWake> WindowsSerialPlatform::makeReaderWake() { return std::make_unique<EventWake>(); }

InputWait WindowsSerialPlatform::awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string& taken) {
    Overlapped transfer;
    char byte = 0;
    DWORD got = 0;
    const BOOL started = ReadFile(toHandle(port), &byte, 1, nullptr, transfer.record());
    bool woken = false;
    bool timedOut = false;
    if (!started && GetLastError() == ERROR_IO_PENDING) {
        const HANDLE waits[2] = {transfer.event(), eventOf(wake)};
        const DWORD limit = timeoutMs == kWaitForever ? INFINITE : timeoutMs;
        const DWORD which = WaitForMultipleObjects(2, waits, FALSE, limit);
        woken = which == WAIT_OBJECT_0 + 1;
        timedOut = which == WAIT_TIMEOUT;
        if (woken || timedOut) CancelIoEx(toHandle(port), transfer.record());
        // The read is over (done or cancelled) once its result is in; a byte that came
        // just before the cancel is kept.
        if (GetOverlappedResult(toHandle(port), transfer.record(), &got, TRUE) && got == 1) taken += byte;
    } else if (started && GetOverlappedResult(toHandle(port), transfer.record(), &got, FALSE) && got == 1) {
        taken += byte;
    }
    // A failed read wakes the reader too: its status query reports what is wrong.
    if (woken) return InputWait::Woken;
    return timedOut && taken.empty() ? InputWait::TimedOut : InputWait::Ready;
}

bool WindowsSerialPlatform::pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) {
    if (config_.sleep) {
        config_.sleep(milliseconds);
        return WaitForSingleObject(eventOf(wake), 0) == WAIT_TIMEOUT;
    }
    return WaitForSingleObject(eventOf(wake), milliseconds) == WAIT_TIMEOUT;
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

bool WindowsSerialPlatform::enumerate(std::vector<EnumeratedDevice>& devices, uint32_t& code) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        code = GetLastError();
        return false;
    }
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

void* wakeEvent(ReaderWake& wake) { return eventOf(wake); }

namespace {

WindowsSerialPlatform& windowsPlatform() {
    static WindowsSerialPlatform platform;
    return platform;
}

}  // namespace

SystemPorts& localSystemPorts() { return windowsPlatform(); }
SystemServices& localSystemServices() { return windowsPlatform(); }
PortDirectory& localPortDirectory() { return windowsPlatform(); }

}  // namespace serial
