// One outgoing TCP connection on the system's sockets (POSIX or Winsock), for the
// network transports. Only connects out: nothing here listens. Every failure gives the
// system's code; a resolver's failure and a server's close get codes of their own, each
// told by socketErrorText.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/transports/serial_platform.h"

namespace serial {

// The server closed the connection.
constexpr uint32_t kConnectionClosedCode = 0x10000;
// A raw TCP port carries bytes only: no modem lines to set.
constexpr uint32_t kNoModemLinesCode = 0x10001;
// A connect given up when its stop was signalled.
constexpr uint32_t kConnectStoppedCode = 0x10003;

// A server sends what its device gave in TCP segments as they come, several for what a
// local port would hand over in one read: after a receive that brought bytes, the next
// wait lets more gather this long, so that a stream costs one wake-up every 10 ms at
// most, and the first byte after a pause is read at once.
constexpr uint32_t kReceiveRestMs = 10;

class SocketStream {
public:
    // Resolves host and connects to the first address that answers within timeoutMs in
    // all; nothing and code when none does, or when stop (if any) is signalled first.
    static std::unique_ptr<SocketStream> connect(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                 ReaderWake* stop, uint32_t& code);
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Bytes that wait, learnt without waiting; a connection the server closed (or that
    // broke) is a failure with its code.
    bool waitingBytes(uint32_t& waiting, uint32_t& code);
    // Takes up to count bytes without waiting.
    bool receive(char* buffer, uint32_t count, uint32_t& got, uint32_t& code);
    // Sends every byte unless timeoutMs pass (0: no limit) or stop is signalled first.
    WriteOutcome sendAll(const char* data, uint32_t length, ReaderWake& stop, uint32_t timeoutMs, uint32_t& written,
                         uint32_t& code);
    // Sleeps until bytes (or the server's close) wait, wake is signalled, or timeoutMs pass;
    // a nudge ends it early, as TimedOut. Within kReceiveRestMs of a receive that brought
    // bytes it first rests out the rest of that time, unless woken.
    InputWait wait(ReaderWake& wake, uint32_t timeoutMs);
    // Ends the wait under way (or the next one) early: the waiter has a new deadline.
    void nudge();

private:
    SocketStream(std::intptr_t socket, std::intptr_t nudge) : socket_(socket), nudge_(nudge) {}
    // The rest a wait begins with; false when woken first. timeoutMs is what is left after it.
    bool restAfterReceive(ReaderWake& wake, uint32_t& timeoutMs);

    std::intptr_t socket_;
    std::chrono::steady_clock::time_point lastBytes_;  // the reader's alone
    std::intptr_t nudge_;  // an eventfd, or an event handle
    [[maybe_unused]] std::intptr_t networkEvent_ = 0;  // Winsock's event of the socket; unused on POSIX
};

// The text of a code from this file; codes of the system come with the system's words.
std::string socketErrorText(uint32_t code);
// Whether a code says that the connection has gone (closed, reset, broken off).
bool socketMeansGone(uint32_t code);

}  // namespace serial
