#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>

#include "serial/transports/socket_stream.h"
#include "serial/transports/system_wake.h"

namespace serial {
namespace {

// getaddrinfo's codes are negative and small; they sit above the close's code.
constexpr uint32_t kResolverBase = kConnectionClosedCode + 0x100;

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

int pollTimeout(uint32_t timeoutMs) {
    return timeoutMs == kWaitForever ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
}

// One address tried within the time left; the connected descriptor, or -1 and code.
int connectOne(const addrinfo& address, Clock::time_point end, ReaderWake* stop, uint32_t& code) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        code = static_cast<uint32_t>(errno);
        return -1;
    }
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) error = errno;
    if (error == EINPROGRESS) {
        pollfd ready[2] = {{fd, POLLOUT, 0}, {stop != nullptr ? wakeDescriptor(*stop) : -1, POLLIN, 0}};
        int got = 0;
        do {
            got = poll(ready, 2, msLeft(end));
        } while (got < 0 && errno == EINTR);
        socklen_t length = sizeof error;
        if (got == 0) {
            error = ETIMEDOUT;
        } else if (ready[1].revents != 0) {
            error = static_cast<int>(kConnectStoppedCode);
        } else if (got < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        ::close(fd);
        code = static_cast<uint32_t>(error);
        return -1;
    }
    // What the user types goes out at once, not gathered into fewer packets.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

}  // namespace

std::unique_ptr<SocketStream> SocketStream::connect(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                    ReaderWake* stop, uint32_t& code) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0) {
        code = resolved == EAI_SYSTEM ? static_cast<uint32_t>(errno) : kResolverBase + static_cast<uint32_t>(-resolved);
        return nullptr;
    }
    int fd = -1;
    for (const addrinfo* address = found; address != nullptr && fd < 0; address = address->ai_next) {
        fd = connectOne(*address, end, stop, code);
        if (msLeft(end) == 0 || code == kConnectStoppedCode) break;
    }
    freeaddrinfo(found);
    if (fd < 0) return nullptr;
    const int nudge = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (nudge < 0) {
        code = static_cast<uint32_t>(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SocketStream>(new SocketStream(fd, nudge));
}

SocketStream::~SocketStream() {
    ::close(static_cast<int>(socket_));
    ::close(static_cast<int>(nudge_));
}

void SocketStream::nudge() {
    const uint64_t one = 1;
    // Fails only when the counter is full, and then it is nudged already.
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(nudge_), &one, sizeof one);
}

bool SocketStream::waitingBytes(uint32_t& waiting, uint32_t& code) {
    const int fd = static_cast<int>(socket_);
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0) {
        code = static_cast<uint32_t>(errno);
        return false;
    }
    waiting = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (waiting > 0) return true;
    // Nothing waits: either nothing came, or the server has closed or the connection broke.
    char byte = 0;
    const ssize_t peeked = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0) return true;
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    code = peeked == 0 ? kConnectionClosedCode : static_cast<uint32_t>(errno);
    return false;
}

bool SocketStream::receive(char* buffer, uint32_t count, uint32_t& got, uint32_t& code) {
    const ssize_t taken = recv(static_cast<int>(socket_), buffer, count, MSG_DONTWAIT);
    got = 0;
    if (taken > 0) {
        got = static_cast<uint32_t>(taken);
        lastBytes_ = Clock::now();
        return true;
    }
    if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    code = taken == 0 ? kConnectionClosedCode : static_cast<uint32_t>(errno);
    return false;
}

WriteOutcome SocketStream::sendAll(const char* data, uint32_t length, ReaderWake& stop, uint32_t timeoutMs,
                                   uint32_t& written, uint32_t& code) {
    const int fd = static_cast<int>(socket_);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    written = 0;
    while (written < length) {
        const ssize_t done = send(fd, data + written, length - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done > 0) {
            written += static_cast<uint32_t>(done);
            continue;
        }
        if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            code = static_cast<uint32_t>(errno);
            return WriteOutcome::Failed;
        }
        const int waitMs = timeoutMs == 0 ? -1 : msLeft(end);
        if (waitMs == 0) {
            code = ETIMEDOUT;
            return WriteOutcome::Failed;
        }
        pollfd ready[2] = {{fd, POLLOUT, 0}, {wakeDescriptor(stop), POLLIN, 0}};
        if (poll(ready, 2, waitMs) < 0 && errno != EINTR) {
            code = static_cast<uint32_t>(errno);
            return WriteOutcome::Failed;
        }
        if (ready[1].revents != 0) return WriteOutcome::Stopped;
    }
    return WriteOutcome::Done;
}

bool SocketStream::restAfterReceive(ReaderWake& wake, uint32_t& timeoutMs) {
    const int rest = std::min(msLeft(lastBytes_ + std::chrono::milliseconds(kReceiveRestMs)),
                              timeoutMs == kWaitForever ? INT_MAX : static_cast<int>(timeoutMs));
    if (rest <= 0) return true;
    pollfd woken{wakeDescriptor(wake), POLLIN, 0};
    if (poll(&woken, 1, rest) > 0) return false;
    if (timeoutMs != kWaitForever) timeoutMs -= static_cast<uint32_t>(rest);
    return true;
}

InputWait SocketStream::wait(ReaderWake& wake, uint32_t timeoutMs) {
    if (!restAfterReceive(wake, timeoutMs)) return InputWait::Woken;
    pollfd ready[3] = {{static_cast<int>(socket_), POLLIN, 0},
                       {wakeDescriptor(wake), POLLIN, 0},
                       {static_cast<int>(nudge_), POLLIN, 0}};
    for (;;) {
        const int got = poll(ready, 3, pollTimeout(timeoutMs));
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return InputWait::TimedOut;
        if (ready[1].revents != 0) return InputWait::Woken;
        if (ready[2].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(static_cast<int>(nudge_), &count, sizeof count);
            return InputWait::TimedOut;
        }
        // A close or an error wakes the reader too: the next status query reports it.
        return InputWait::Ready;
    }
}

std::string socketErrorText(uint32_t code) {
    if (code == kConnectionClosedCode) return "Connection closed by the server";
    if (code == kNoModemLinesCode) return "A raw TCP port has no modem lines";
    if (code == kConnectStoppedCode) return "Connect given up";
    if (code > kResolverBase && code < kResolverBase + 0x100) {
        return gai_strerror(-static_cast<int>(code - kResolverBase));
    }
    return std::generic_category().message(static_cast<int>(code));
}

bool socketMeansGone(uint32_t code) {
    return code == kConnectionClosedCode || code == ECONNRESET || code == EPIPE || code == ENOTCONN ||
           code == ECONNABORTED || code == ETIMEDOUT || code == EHOSTUNREACH || code == ENETUNREACH;
}

}  // namespace serial
