// Winsock. The reader's wait is one WaitForMultipleObjects on the socket's network event
// (FD_READ, FD_CLOSE), the link's wake and the stream's nudge, as a COM port's is on its
// overlapped read and the wake.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serial/transports/socket_stream.h"
#include "serial/transports/system_ports.h"
#include "serial/transports/system_wake.h"

// Winsock's calls for a lookup aside that MinGW's headers leave out.
extern "C" {
INT WSAAPI GetAddrInfoExCancel(LPHANDLE lpHandle);
INT WSAAPI GetAddrInfoExOverlappedResult(LPOVERLAPPED lpOverlapped);
}

namespace serial {
namespace {

using Clock = std::chrono::steady_clock;
// While the server takes no more, a send looks again this often for its stop.
constexpr DWORD kSendWaitSliceMs = 50;

struct Winsock {
    Winsock() {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (started) WSACleanup();
    }
    bool started = false;
};

bool startWinsock() {
    static Winsock winsock;
    return winsock.started;
}

SOCKET socketOf(std::intptr_t socket) { return static_cast<SOCKET>(socket); }
HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
}

uint32_t lastSocketError() { return static_cast<uint32_t>(WSAGetLastError()); }

uint32_t awaitConnectFor(SOCKET s, DWORD ms);

// Whether the non-blocking connect of s is done by end: 0, or the failure's code. A
// stop (if any) is looked for in slices, as select cannot wait on its event.
uint32_t awaitConnect(SOCKET s, Clock::time_point end, ReaderWake* stop) {
    for (;;) {
        const DWORD left = msLeft(end);
        const uint32_t code = awaitConnectFor(s, std::min<DWORD>(left, kSendWaitSliceMs));
        if (code != WSAETIMEDOUT || left <= kSendWaitSliceMs) return code;
        if (stop != nullptr && WaitForSingleObject(static_cast<HANDLE>(wakeEvent(*stop)), 0) == WAIT_OBJECT_0) {
            return kConnectStoppedCode;
        }
    }
}

// One select for the connect of s, ms long.
uint32_t awaitConnectFor(SOCKET s, DWORD ms) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval limit{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    const int got = select(0, nullptr, &writable, &failed, &limit);
    if (got == 0) return WSAETIMEDOUT;
    if (got == SOCKET_ERROR) return lastSocketError();
    int error = 0;
    int length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return lastSocketError();
    return static_cast<uint32_t>(error);
}

SOCKET connectOne(const ADDRINFOEXW& address, Clock::time_point end, ReaderWake* stop, uint32_t& code) {
    const SOCKET s = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) {
        code = lastSocketError();
        return INVALID_SOCKET;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    uint32_t error = 0;
    if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        error = lastSocketError();
        if (error == WSAEWOULDBLOCK) error = awaitConnect(s, end, stop);
    }
    if (error != 0) {
        closesocket(s);
        code = error;
        return INVALID_SOCKET;
    }
    // What the user types goes out at once, not gathered into fewer packets.
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
}

std::wstring wideText(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(chars, 0)), L'\0');
    if (chars > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], chars);
    return wide;
}

// A name lookup that a stop may give up on: Winsock makes it aside (GetAddrInfoExW with
// an OVERLAPPED). One given up while it runs is kept until it ends, for Winsock still
// writes into it; Wine cannot cancel one at all.
struct Lookup {
    Lookup() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Lookup() {
        if (result != nullptr) FreeAddrInfoExW(result);
        if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;
    bool ended() const { return WaitForSingleObject(overlapped.hEvent, 0) == WAIT_OBJECT_0; }

    std::wstring host;
    std::wstring service;
    ADDRINFOEXW hints{};
    ADDRINFOEXW* result = nullptr;
    OVERLAPPED overlapped{};
    HANDLE cancel = nullptr;
};

std::mutex abandonedUse;
std::vector<std::unique_ptr<Lookup>> abandoned;

void forgetEndedLookups() {
    std::lock_guard<std::mutex> lock(abandonedUse);
    abandoned.erase(std::remove_if(abandoned.begin(), abandoned.end(),
                                   [](const std::unique_ptr<Lookup>& lookup) { return lookup->ended(); }),
                    abandoned.end());
}

// The addresses of host (0, found then to be freed with FreeAddrInfoExW), the resolver's
// code, or kConnectStoppedCode when stop was signalled first. A lookup still under way at
// end gives WSATRY_AGAIN, as the resolver's own time-out does.
uint32_t lookUp(const std::string& host, uint16_t port, ReaderWake* stop, Clock::time_point end,
                ADDRINFOEXW*& found) {
    forgetEndedLookups();
    auto lookup = std::make_unique<Lookup>();
    if (lookup->overlapped.hEvent == nullptr) return GetLastError();
    lookup->host = wideText(host);
    lookup->service = std::to_wstring(port);
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_protocol = IPPROTO_TCP;
    const int started = GetAddrInfoExW(lookup->host.c_str(), lookup->service.c_str(), NS_ALL, nullptr,
                                       &lookup->hints, &lookup->result, nullptr, &lookup->overlapped, nullptr,
                                       &lookup->cancel);
    if (started != NO_ERROR && started != WSA_IO_PENDING) return static_cast<uint32_t>(started);
    if (started == WSA_IO_PENDING) {
        const HANDLE waits[2] = {lookup->overlapped.hEvent,
                                 stop != nullptr ? static_cast<HANDLE>(wakeEvent(*stop)) : nullptr};
        const DWORD which = WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE, msLeft(end));
        if (which != WAIT_OBJECT_0) {
            GetAddrInfoExCancel(&lookup->cancel);
            std::lock_guard<std::mutex> lock(abandonedUse);
            abandoned.push_back(std::move(lookup));
            return which == WAIT_OBJECT_0 + 1 ? kConnectStoppedCode : static_cast<uint32_t>(WSATRY_AGAIN);
        }
        const int result = GetAddrInfoExOverlappedResult(&lookup->overlapped);
        if (result != NO_ERROR) return static_cast<uint32_t>(result);
    }
    found = lookup->result;
    lookup->result = nullptr;
    return 0;
}

// The network event of s, made once: each stream has one, set up at connect.
HANDLE networkEventOf(SOCKET s, uint32_t& code) {
    const WSAEVENT event = WSACreateEvent();
    if (event == WSA_INVALID_EVENT || WSAEventSelect(s, event, FD_READ | FD_CLOSE) != 0) {
        code = lastSocketError();
        if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
        return nullptr;
    }
    return event;
}

}  // namespace

std::unique_ptr<SocketStream> SocketStream::connect(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                    ReaderWake* stop, uint32_t& code) {
    if (!startWinsock()) {
        code = lastSocketError();
        return nullptr;
    }
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ADDRINFOEXW* found = nullptr;
    const uint32_t resolved = lookUp(host, port, stop, end, found);
    if (resolved != 0) {
        code = resolved;
        return nullptr;
    }
    SOCKET s = INVALID_SOCKET;
    // MinGW's header spells the tag of ai_next otherwise than its own: the same record.
    for (const ADDRINFOEXW* address = found; address != nullptr && s == INVALID_SOCKET;
         address = reinterpret_cast<const ADDRINFOEXW*>(address->ai_next)) {
        s = connectOne(*address, end, stop, code);
        if (msLeft(end) == 0 || code == kConnectStoppedCode) break;
    }
    FreeAddrInfoExW(found);
    if (s == INVALID_SOCKET) return nullptr;
    const HANDLE network = networkEventOf(s, code);
    const HANDLE nudge = network == nullptr ? nullptr : CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (nudge == nullptr) {
        if (network != nullptr) {
            code = GetLastError();
            WSACloseEvent(network);
        }
        closesocket(s);
        return nullptr;
    }
    auto stream = std::unique_ptr<SocketStream>(
        new SocketStream(static_cast<std::intptr_t>(s), reinterpret_cast<std::intptr_t>(nudge)));
    stream->networkEvent_ = reinterpret_cast<std::intptr_t>(network);
    return stream;
}

SocketStream::~SocketStream() {
    closesocket(socketOf(socket_));
    WSACloseEvent(handleOf(networkEvent_));
    CloseHandle(handleOf(nudge_));
}

void SocketStream::nudge() { SetEvent(handleOf(nudge_)); }

bool SocketStream::waitingBytes(uint32_t& waiting, uint32_t& code) {
    u_long count = 0;
    if (ioctlsocket(socketOf(socket_), FIONREAD, &count) != 0) {
        code = lastSocketError();
        return false;
    }
    waiting = static_cast<uint32_t>(count);
    if (waiting > 0) return true;
    // Nothing waits: either nothing came, or the server has closed or the connection broke.
    char byte = 0;
    const int peeked = recv(socketOf(socket_), &byte, 1, MSG_PEEK);
    if (peeked > 0) return true;
    if (peeked == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return true;
    code = peeked == 0 ? kConnectionClosedCode : lastSocketError();
    return false;
}

bool SocketStream::receive(char* buffer, uint32_t count, uint32_t& got, uint32_t& code) {
    const int taken = recv(socketOf(socket_), buffer, static_cast<int>(std::min<uint32_t>(count, 0x7FFFFFFF)), 0);
    got = 0;
    if (taken > 0) {
        got = static_cast<uint32_t>(taken);
        lastBytes_ = Clock::now();
        return true;
    }
    if (taken == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return true;
    code = taken == 0 ? kConnectionClosedCode : lastSocketError();
    return false;
}

WriteOutcome SocketStream::sendAll(const char* data, uint32_t length, ReaderWake& stop, uint32_t timeoutMs,
                                   uint32_t& written, uint32_t& code) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    written = 0;
    while (written < length) {
        const int done = send(socketOf(socket_), data + written, static_cast<int>(length - written), 0);
        if (done > 0) {
            written += static_cast<uint32_t>(done);
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            code = lastSocketError();
            return WriteOutcome::Failed;
        }
        if (timeoutMs != 0 && msLeft(end) == 0) {
            code = WSAETIMEDOUT;
            return WriteOutcome::Failed;
        }
        // The stop's event and the socket's room cannot share one wait here (the
        // socket's one network event is the reader's): the room is looked for in slices.
        if (WaitForSingleObject(handleOf(reinterpret_cast<std::intptr_t>(wakeEvent(stop))), 0) == WAIT_OBJECT_0) {
            return WriteOutcome::Stopped;
        }
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(socketOf(socket_), &writable);
        timeval slice{0, static_cast<long>(kSendWaitSliceMs * 1000)};
        select(0, nullptr, &writable, nullptr, &slice);
    }
    return WriteOutcome::Done;
}

bool SocketStream::restAfterReceive(ReaderWake& wake, uint32_t& timeoutMs) {
    const DWORD rest = std::min<DWORD>(msLeft(lastBytes_ + std::chrono::milliseconds(kReceiveRestMs)), timeoutMs);
    if (rest == 0) return true;
    if (WaitForSingleObject(static_cast<HANDLE>(wakeEvent(wake)), rest) != WAIT_TIMEOUT) return false;
    if (timeoutMs != kWaitForever) timeoutMs -= rest;
    return true;
}

InputWait SocketStream::wait(ReaderWake& wake, uint32_t timeoutMs) {
    if (!restAfterReceive(wake, timeoutMs)) return InputWait::Woken;
    const HANDLE waits[3] = {handleOf(networkEvent_), static_cast<HANDLE>(wakeEvent(wake)), handleOf(nudge_)};
    const DWORD which = WaitForMultipleObjects(3, waits, FALSE, timeoutMs == kWaitForever ? INFINITE : timeoutMs);
    if (which == WAIT_OBJECT_0 + 1) return InputWait::Woken;
    if (which == WAIT_OBJECT_0) {
        // Resets the event; the next recv sets it again while bytes are left.
        WSANETWORKEVENTS events;
        WSAEnumNetworkEvents(socketOf(socket_), handleOf(networkEvent_), &events);
        return InputWait::Ready;
    }
    // A nudge, or the time is up; a failed wait wakes the reader too, to look again.
    return which == WAIT_FAILED ? InputWait::Ready : InputWait::TimedOut;
}

std::string socketErrorText(uint32_t code) {
    if (code == kConnectionClosedCode) return "Connection closed by the server";
    if (code == kNoModemLinesCode) return "A raw TCP port has no modem lines";
    if (code == kConnectStoppedCode) return "Connect given up";
    return localSystemPorts().errorText(code);
}

bool socketMeansGone(uint32_t code) {
    return code == kConnectionClosedCode || code == WSAECONNRESET || code == WSAECONNABORTED ||
           code == WSAENOTCONN || code == WSAETIMEDOUT || code == WSAESHUTDOWN || code == WSAENETRESET ||
           code == WSAEHOSTUNREACH || code == WSAENETUNREACH;
}

}  // namespace serial
