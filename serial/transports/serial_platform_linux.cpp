/*
 * Runs serial ports on Linux as non-blocking terminal descriptors. A name is resolved to a device
 * path, checked for other holders, opened and locked; reads and writes then return at once, and
 * waiting for the line happens in poll, next to an eventfd that another thread can signal to end
 * the wait. Failing port calls leave their code in a per-thread variable, to be fetched on the
 * same thread before another failure replaces it. One mutex guards the alias table and the write
 * time-outs, which threads share. Enumeration reports its code through its own parameter instead.
 */
#include "serial/transports/serial_platform_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <system_error>
#include <thread>

#include "serial/ports/device_group.h"
#include "serial/ports/sysfs_discovery.h"
#include "serial/transports/system_wake.h"
#include "serial/transports/termios2_line.h"
#include "serial/transports/uucp_lock.h"

namespace serial {
namespace {

// The end of a write's time-out, counted from the start of the write; a limit of 0
// means no time-out.
class WriteDeadline {
public:
    explicit WriteDeadline(uint32_t limitMs)
        : limited_(limitMs > 0), end_(Clock::now() + std::chrono::milliseconds(limitMs)) {}

    // Milliseconds left for poll: -1 without a limit, 0 once it has passed.
    int remainingMs() const {
        // The cast drops fractions, so the last part of a millisecond counts as passed: with a
        // limit of 500 and 499.6 ms gone, 0.4 becomes 0, which write() takes as timed out.
        if (!limited_) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool limited_;
    Clock::time_point end_;
};

// Descriptors fit an int; the handle type is wider for other systems' handles.
int descriptor(PortHandle port) { return static_cast<int>(port); }

// Nothing reads the counter back, so after one signal the descriptor stays readable and each later
// poll on it returns at once. A wake therefore serves for one stop; a new wait needs a new wake.
class EventFdWake : public ReaderWake {
public:
    EventFdWake() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~EventFdWake() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void signal() override {
        const uint64_t one = 1;
        // Fails only when the counter is full, and then it is signalled already.
        [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Capped because poll takes an int and reads a negative value as no limit: 3,000,000,000 ms would
// turn into -1,294,967,296 and wait forever.
int pollTimeout(uint32_t milliseconds) { return static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)); }

// Another opener set TIOCEXCL (screen run as root does). A kernel too old to say
// counts as not exclusive.
bool isInExclusiveMode(int fd) {
    int exclusive = 0;
    return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

}  // namespace

// The cast is unchecked: wake must come from this platform's makeReaderWake(). Any other
// ReaderWake, such as a test's own, is undefined behaviour here.
int wakeDescriptor(ReaderWake& wake) { return static_cast<EventFdWake&>(wake).fd(); }

// One value per thread, shared by all instances of the class, so a failing reader does not
// overwrite the code another thread is about to fetch. Success does not reset it.
thread_local uint32_t LinuxSerialPlatform::lastError_ = 0;

// The result is false in every case, so callers can save the code and return in one expression, as
// in "code == 0 || fail(code)".
bool LinuxSerialPlatform::fail(int code) {
    lastError_ = static_cast<uint32_t>(code);
    return false;
}

// An absolute path passes through without the lock; anything else must be a known alias. Takes
// mutex_, which is not recursive, so it must not be called with the lock held.
std::string LinuxSerialPlatform::resolveDevicePath(const std::string& deviceName) const {
    if (!deviceName.empty() && deviceName.front() == '/') return deviceName;
    std::lock_guard<std::mutex> lock(mutex_);
    return aliases_.pathFor(deviceName);
}

PortHandle LinuxSerialPlatform::openExclusive(const std::string& deviceName) {
    const std::string path = resolveDevicePath(deviceName);
    if (path.empty()) {
        fail(ENOENT);
        return kNoPort;
    }
    if (isHeldByUucpLock(path, config_.lockDirs)) {
        fail(EBUSY);
        return kNoPort;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier, and read() and write() rely on it to
    // get EAGAIN instead of blocking. O_NOCTTY keeps the line from becoming the controlling
    // terminal, and O_CLOEXEC keeps child programs from inheriting the descriptor and its flock.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return kNoPort;
    }
    // The first check to fail decides the code. The exclusive-mode query has to precede our own
    // TIOCEXCL, or it would find the flag set by this very open.
    int code = 0;
    if (!isatty(fd)) {
        code = ENOTTY;
    } else if (isInExclusiveMode(fd)) {
        // Root opens a line in exclusive mode all the same; its holder did not mean to share.
        code = EBUSY;
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // flock holds for root too, which TIOCEXCL does not keep out.
        code = errno == EWOULDBLOCK ? EBUSY : errno;
    } else if (ioctl(fd, TIOCEXCL) != 0) {
        code = errno;
    }
    // The code was copied out of errno above, so closing the descriptor cannot overwrite it. The
    // close also gives up a flock already taken.
    if (code != 0) {
        ::close(fd);
        fail(code);
        return kNoPort;
    }
    return static_cast<PortHandle>(fd);
}

bool LinuxSerialPlatform::close(PortHandle port) {
    {
        // Erased before the descriptor is closed: the system reuses numbers, and another thread
        // could open a port under the same one and lose its new time-out.
        std::lock_guard<std::mutex> lock(mutex_);
        writeTimeouts_.erase(port);
    }
    // The exclusive flag belongs to the terminal, not to this descriptor, and would outlast the
    // close if another process still had the line open.
    ioctl(descriptor(port), TIOCNXCL);  // fails harmlessly on a line that has hung up
    if (::close(descriptor(port)) != 0) return fail(errno);
    return true;
}

bool LinuxSerialPlatform::readLineSettings(PortHandle port, LineSettings& settings) {
    const int code = readTermiosLine(descriptor(port), settings);
    return code == 0 || fail(code);
}

bool LinuxSerialPlatform::applyLineSettings(PortHandle port, const LineSettings& settings) {
    const int code = applyTermiosLine(descriptor(port), settings);
    return code == 0 || fail(code);
}

// The F_GETFD call only tests that the descriptor is open, so a closed port fails with EBADF
// rather than leaving an entry in the map.
bool LinuxSerialPlatform::applyTimeouts(PortHandle port, const Timeouts& timeouts) {
    // Reads never wait, so only the write time-out has work to do.
    if (fcntl(descriptor(port), F_GETFD) < 0) return fail(errno);
    std::lock_guard<std::mutex> lock(mutex_);
    writeTimeouts_[port] = timeouts.writeTotalConstantMs;
    return true;
}

void LinuxSerialPlatform::purge(PortHandle port) { tcflush(descriptor(port), TCIOFLUSH); }

bool LinuxSerialPlatform::countWaitingBytes(PortHandle port, uint32_t& waiting) {
    int count = 0;
    if (ioctl(descriptor(port), FIONREAD, &count) != 0) return fail(errno);
    waiting = count > 0 ? static_cast<uint32_t>(count) : 0;
    return true;
}

bool LinuxSerialPlatform::read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) {
    const ssize_t got = ::read(descriptor(port), buffer, count);
    if (got < 0) {
        // An empty queue is a success with 0 bytes, not an error. On a real failure bytesRead
        // keeps its old value.
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(errno);
        bytesRead = 0;
        return true;
    }
    bytesRead = static_cast<uint32_t>(got);
    return true;
}

// A port without an entry gets 0, hence no limit. The lock is released on return, so a long write
// does not hold up other threads.
uint32_t LinuxSerialPlatform::writeTimeoutOf(PortHandle port) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto timeout = writeTimeouts_.find(port);
    return timeout == writeTimeouts_.end() ? 0 : timeout->second;
}

WriteOutcome LinuxSerialPlatform::write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                                        uint32_t& written) {
    // One deadline covers the whole buffer and does not start again after a partial write. Without
    // a limit, a blocked write ends only by progress, an error or the stop.
    const WriteDeadline deadline(writeTimeoutOf(port));
    const char* next = static_cast<const char*>(buffer);
    written = 0;
    while (written < length) {
        // Resumes behind what was taken: if 6 of 10 bytes went, the next call offers the 4 from
        // next + 6. On every outcome, written holds the count so far.
        const ssize_t done = ::write(descriptor(port), next + written, length - written);
        if (done > 0) {
            written += static_cast<uint32_t>(done);
            continue;
        }
        if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail(errno);
            return WriteOutcome::Failed;
        }
        const int waitMs = deadline.remainingMs();
        if (waitMs == 0) {
            fail(ETIMEDOUT);
            return WriteOutcome::Failed;
        }
        pollfd ready[2] = {{descriptor(port), POLLOUT, 0}, {wakeDescriptor(stop), POLLIN, 0}};
        if (poll(ready, 2, waitMs) < 0 && errno != EINTR) {
            fail(errno);
            return WriteOutcome::Failed;
        }
        // The stop wins even when the line is ready too. A line that hung up also ends the poll,
        // and the next write call then reports its error.
        if (ready[1].revents != 0) return WriteOutcome::Stopped;
    }
    return WriteOutcome::Done;
}

OpenRefusal LinuxSerialPlatform::refusalOf(uint32_t code) {
    switch (code) {
        case ENOENT:
            return OpenRefusal::Missing;
        case EBUSY:
            return OpenRefusal::Held;
        case EACCES:
            return OpenRefusal::NoPermission;
        default:
            return OpenRefusal::Other;
    }
}

bool LinuxSerialPlatform::setModemLines(PortHandle port, bool dtr, bool rts) {
    // Both masks are needed because TIOCMBIS only raises and TIOCMBIC only lowers. With dtr true
    // and rts false, raised is TIOCM_DTR, lowered is TIOCM_RTS, and the lines read back must show
    // DTR alone.
    const int raised = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    const int lowered = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (raised != 0 && ioctl(descriptor(port), TIOCMBIS, &raised) != 0) return fail(errno);
    if (lowered != 0 && ioctl(descriptor(port), TIOCMBIC, &lowered) != 0) return fail(errno);
    int lines = 0;
    if (ioctl(descriptor(port), TIOCMGET, &lines) != 0) return fail(errno);
    return (lines & (TIOCM_DTR | TIOCM_RTS)) == raised || fail(EIO);
}

bool LinuxSerialPlatform::offersOneAndHalfStopBits() const { return false; }

void LinuxSerialPlatform::describeRefusal(const std::string& deviceName, OpenFailure& failure) {
    failure.devicePath = resolveDevicePath(deviceName);
    failure.permittedGroup = deviceGroupOf(failure.devicePath);
}

std::string LinuxSerialPlatform::errorText(uint32_t code) {
    return std::generic_category().message(static_cast<int>(code));
}

void LinuxSerialPlatform::sleepMs(uint32_t milliseconds) {
    if (config_.sleep) {
        config_.sleep(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

std::unique_ptr<ReaderWake> LinuxSerialPlatform::makeReaderWake() { return std::make_unique<EventFdWake>(); }

// The string parameter stays untouched: poll takes no bytes from the line, so all input is still
// there for read().
InputWait LinuxSerialPlatform::awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string&) {
    pollfd ready[2] = {{descriptor(port), POLLIN, 0}, {wakeDescriptor(wake), POLLIN, 0}};
    for (;;) {
        const int got = poll(ready, 2, timeoutMs == kWaitForever ? -1 : pollTimeout(timeoutMs));
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return InputWait::TimedOut;
        if (ready[1].revents != 0) return InputWait::Woken;
        // A hung-up or failing line wakes the reader too: its status query reports it.
        return InputWait::Ready;
    }
}

bool LinuxSerialPlatform::pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) {
    pollfd woken{wakeDescriptor(wake), POLLIN, 0};
    // An injected sleep cannot be interrupted, so the wake is looked at once afterwards, without
    // waiting.
    if (config_.sleep) {
        config_.sleep(milliseconds);
        return poll(&woken, 1, 0) == 0;
    }
    const uint64_t end = nowMs() + milliseconds;
    // Loops because one poll may end early, by a signal or by the cap: a pause of 3,000,000,000 ms
    // takes 2,147,483,647 and then the remaining 852,516,353.
    for (uint64_t now = nowMs(); now < end; now = nowMs()) {
        const int got = poll(&woken, 1, pollTimeout(static_cast<uint32_t>(end - now)));
        if (got > 0) return false;
    }
    // Catches a wake signalled at the very end, and is the only check when milliseconds is 0.
    return poll(&woken, 1, 0) == 0;
}

uint64_t LinuxSerialPlatform::nowMs() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

bool LinuxSerialPlatform::meansDeviceGone(uint32_t code) {
    return code == EIO || code == ENXIO || code == ENODEV;
}

bool LinuxSerialPlatform::enumerate(std::vector<EnumeratedDevice>& devices, uint32_t& code) {
    std::vector<DiscoveredPort> ports;
    int failure = 0;
    // Discovery runs before the lock is taken, so a slow scan does not delay opens or writes. If
    // it fails, the caller's list is left as it was.
    if (!discoverSerialPorts(config_.sysRoot, config_.devRoot, ports, failure)) {
        code = static_cast<uint32_t>(failure);
        return false;
    }
    devices.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& port : ports) {
        EnumeratedDevice device;
        device.hasFriendlyName = port.described;
        if (port.described) {
            device.friendlyName = friendlyPortName(port.description, port.devicePath, aliases_.aliasFor(port.devicePath));
        } else {
            // A port that could not be described is still listed, with its error code in place of
            // a name.
            device.errorCode = static_cast<uint32_t>(port.errorCode);
        }
        devices.push_back(device);
    }
    return true;
}

namespace {

// One instance stands behind all three accessors below, so opening a port by alias uses the same
// table as listing the ports.
LinuxSerialPlatform& linuxPlatform() {
    static LinuxSerialPlatform platform;
    return platform;
}

}  // namespace

SystemPorts& localSystemPorts() { return linuxPlatform(); }
SystemServices& localSystemServices() { return linuxPlatform(); }
PortDirectory& localPortDirectory() { return linuxPlatform(); }

}  // namespace serial
