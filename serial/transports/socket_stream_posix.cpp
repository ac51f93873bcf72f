/*
 * Opens an outgoing TCP connection over POSIX sockets and then moves bytes through it without ever
 * blocking in a socket call. Sleeping is done in poll, or for a name lookup in short slices,
 * beside the descriptor of a ReaderWake, so a signal on that wake can end it. A connect resolves
 * the host, tries its addresses one by one against a single deadline, and builds the stream from
 * the socket and an eventfd. A reader then alternates wait, waitingBytes and receive; the time
 * receive notes down decides how long the next wait rests first. Errno values, resolver failures
 * and the stream's own codes share one number space, which socketErrorText takes apart again.
 */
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
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "serial/transports/socket_stream.h"
#include "serial/transports/system_wake.h"

namespace serial {
namespace {

// getaddrinfo's codes are negative and small; they sit above the close's code.
constexpr uint32_t kResolverBase = kConnectionClosedCode + 0x100;

using Clock = std::chrono::steady_clock;

// Rounds down, so less than a whole millisecond left counts as none. The clamp at 0 matters: poll
// takes a negative time-out as no limit, and a deadline just passed would otherwise wait for ever.
int msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// A finite time above INT_MAX is cut to it, since a plain cast could turn it negative and so
// endless.
int pollTimeout(uint32_t timeoutMs) {
    return timeoutMs == kWaitForever ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
}

// One address tried within the time left; the connected descriptor, or -1 and code.
int connectOne(const addrinfo& address, Clock::time_point end, ReaderWake* stop, uint32_t& code) {
    // Non-blocking from the start, so that connect returns EINPROGRESS at once and the poll below
    // can watch the deadline and the stop as well.
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        code = static_cast<uint32_t>(errno);
        return -1;
    }
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) error = errno;
    if (error == EINPROGRESS) {
        // poll skips an entry whose descriptor is -1 and leaves its revents 0, so without a stop
        // the same code runs and the stop branch is not taken.
        pollfd ready[2] = {{fd, POLLOUT, 0}, {stop != nullptr ? wakeDescriptor(*stop) : -1, POLLIN, 0}};
        int got = 0;
        do {
            // The time left is worked out anew in each round, so signals that interrupt poll do
            // not stretch the deadline.
            got = poll(ready, 2, msLeft(end));
        } while (got < 0 && errno == EINTR);
        socklen_t length = sizeof error;
        // The stop is looked at before the connect's own result, so it wins when both come
        // together. Otherwise SO_ERROR overwrites the EINPROGRESS in error: 0 when connected, else
        // the reason for the failure.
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

// A name lookup that a stop may give up on: glibc makes it aside (getaddrinfo_a). One
// given up while it runs is kept until it ends, for glibc still writes into it.
struct Lookup {
    // The request points at the two strings and the hints, so a Lookup must stay at one address
    // while glibc works on it. It therefore lives on the heap, and moving its unique_ptr leaves it
    // in place.
    std::string host;
    std::string service;
    addrinfo hints{};
    gaicb request{};
};

// Guards abandoned, which every connect in the process shares.
std::mutex abandonedUse;
std::vector<std::unique_ptr<Lookup>> abandoned;

// Runs at the start of each lookup that goes aside, so an abandoned one that has ended is kept
// until the next such lookup. Its addresses were handed to nobody and are freed here.
void forgetEndedLookups() {
    std::lock_guard<std::mutex> lock(abandonedUse);
    abandoned.erase(std::remove_if(abandoned.begin(), abandoned.end(),
                                   [](const std::unique_ptr<Lookup>& lookup) {
                                       if (gai_error(&lookup->request) == EAI_INPROGRESS) return false;
                                       if (lookup->request.ar_result) freeaddrinfo(lookup->request.ar_result);
                                       return true;
                                   }),
                    abandoned.end());
}

// ThreadSanitizer does not follow the thread that glibc starts for a lookup aside: under
// it the lookup is made in place, and a stop waits for its end.
#if defined(__SANITIZE_THREAD__)
constexpr bool kLookUpInPlace = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kLookUpInPlace = true;
#else
constexpr bool kLookUpInPlace = false;
#endif
#else
constexpr bool kLookUpInPlace = false;
#endif

// gai_suspend cannot watch the stop's descriptor, so the wait is cut into slices of 20 ms and the
// stop is looked at between them.
constexpr long kLookupSliceNs = 20 * 1000 * 1000;
// Positive, so that it cannot be mistaken for success (0) or for one of glibc's negative resolver
// codes.
constexpr int kLookupStopped = 1;

// The addresses of host (0), the resolver's code, or kLookupStopped when stop was
// signalled first. A lookup still under way at end gives EAI_AGAIN, as the resolver's
// own time-out does.
int lookUp(const std::string& host, uint16_t port, ReaderWake* stop, Clock::time_point end, addrinfo*& found) {
    auto lookup = std::make_unique<Lookup>();
    lookup->host = host;
    lookup->service = std::to_string(port);
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_flags = AI_NUMERICHOST;
    // An address needs no resolver, and nothing aside.
    const int numeric = getaddrinfo(lookup->host.c_str(), lookup->service.c_str(), &lookup->hints, &found);
    // EAI_NONAME here only says that host is not written as a numeric address. Any other result,
    // success included, is final.
    if (numeric != EAI_NONAME) return numeric;
    lookup->hints.ai_flags = 0;
    if (kLookUpInPlace) return getaddrinfo(lookup->host.c_str(), lookup->service.c_str(), &lookup->hints, &found);
    forgetEndedLookups();
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[1] = {&lookup->request};
    const int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (started != 0) return started;
    pollfd woken{stop != nullptr ? wakeDescriptor(*stop) : -1, POLLIN, 0};
    for (;;) {
        const timespec slice{0, kLookupSliceNs};
        // The return value is not needed: whether the slice ran out, a signal came or the lookup
        // ended, gai_error below tells.
        gai_suspend(list, 1, &slice);
        const int result = gai_error(&lookup->request);
        if (result != EAI_INPROGRESS) {
            // The list passes to the caller, who frees it; Lookup has no destructor that would.
            found = lookup->request.ar_result;
            return result;
        }
        const bool stopped = poll(&woken, 1, 0) > 0;
        if (stopped || msLeft(end) == 0) {
            // Only EAI_CANCELED means that glibc has let go of the request, and then lookup is
            // freed on return. One that still runs, or ended just now, goes to abandoned, where
            // its result is freed later.
            if (gai_cancel(&lookup->request) != EAI_CANCELED) {
                std::lock_guard<std::mutex> lock(abandonedUse);
                abandoned.push_back(std::move(lookup));
            }
            return stopped ? kLookupStopped : EAI_AGAIN;
        }
    }
}

}  // namespace

std::unique_ptr<SocketStream> SocketStream::connect(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                    ReaderWake* stop, uint32_t& code) {
    // One deadline for the lookup and all addresses together: with timeoutMs 5000 and a lookup of
    // 1200 ms, the addresses share the remaining 3800 ms.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo* found = nullptr;
    const int resolved = lookUp(host, port, stop, end, found);
    if (resolved == kLookupStopped) {
        code = kConnectStoppedCode;
        return nullptr;
    }
    if (resolved != 0) {
        // The sign is turned round to fit an unsigned code: EAI_AGAIN, -3 in glibc, becomes
        // 0x10100 + 3 = 0x10103. EAI_SYSTEM says nothing itself, as the reason is in errno.
        code = resolved == EAI_SYSTEM ? static_cast<uint32_t>(errno) : kResolverBase + static_cast<uint32_t>(-resolved);
        return nullptr;
    }
    int fd = -1;
    for (const addrinfo* address = found; address != nullptr && fd < 0; address = address->ai_next) {
        fd = connectOne(*address, end, stop, code);
        // After a failure that leaves time, the next address is tried; when all fail, code is that
        // of the last one tried.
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

// The eventfd's count stays up until a wait reads it, so a nudge sent while nobody waits is not
// lost, and several before one wait merge into one.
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
    // FIONREAD gives 0 for a quiet connection and a closed one alike. The peek tells them apart, 0
    // meaning closed, and leaves a byte that has just come in the socket for receive.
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
        // Starts the rest that the next wait begins with.
        lastBytes_ = Clock::now();
        return true;
    }
    // Nothing there yet is a success with got at 0.
    if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    code = taken == 0 ? kConnectionClosedCode : static_cast<uint32_t>(errno);
    return false;
}

// written holds what the system has taken so far, also on Failed and Stopped. The stop is looked
// at only once the socket takes no more, so data that fits at once is sent regardless of it.
WriteOutcome SocketStream::sendAll(const char* data, uint32_t length, ReaderWake& stop, uint32_t timeoutMs,
                                   uint32_t& written, uint32_t& code) {
    const int fd = static_cast<int>(socket_);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    written = 0;
    while (written < length) {
        // MSG_NOSIGNAL makes a broken connection come back as EPIPE; without it SIGPIPE would by
        // default end the process.
        const ssize_t done = send(fd, data + written, length - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done > 0) {
            written += static_cast<uint32_t>(done);
            continue;
        }
        if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            code = static_cast<uint32_t>(errno);
            return WriteOutcome::Failed;
        }
        // The limit covers the whole send and does not start again with each piece.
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

// With 6 ms of the rest left and timeoutMs 100, it sleeps 6 and leaves 94 for the wait; with
// timeoutMs 5 it sleeps 5 and leaves 0, so the wait only looks. A nudge is not watched here but
// stays in its eventfd for the poll that follows.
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
        // When several are ready, the wake goes first, then the nudge. Bytes passed over stay in
        // the socket, and the next wait finds them.
        if (ready[1].revents != 0) return InputWait::Woken;
        if (ready[2].revents != 0) {
            uint64_t count = 0;
            // Reading sets the count back to 0; otherwise every later wait would end at once.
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
    // Undoes the shift made in connect: 0x10103 gives -3 again, for gai_strerror.
    if (code > kResolverBase && code < kResolverBase + 0x100) {
        return gai_strerror(-static_cast<int>(code - kResolverBase));
    }
    return std::generic_category().message(static_cast<int>(code));
}

// A resolver's failure and a connect given up are not in the list, as no connection existed to be
// lost.
bool socketMeansGone(uint32_t code) {
    return code == kConnectionClosedCode || code == ECONNRESET || code == EPIPE || code == ENOTCONN ||
           code == ECONNABORTED || code == ETIMEDOUT || code == EHOSTUNREACH || code == ENETUNREACH;
}

}  // namespace serial
