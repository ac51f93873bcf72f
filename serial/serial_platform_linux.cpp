/*
 * Drives serial lines through Linux descriptors opened non-blocking, so waits for data or for room
 * to write happen in poll. Opening claims a line step by step and gives the descriptor back if any
 * step is refused. Failures go through fail, which saves the code in lastError_; a later success
 * does not clear it, so the code means something only straight after a failure. A write time-out
 * is kept per port from applyTimeouts until close.
 */
#include "serial/serial_platform_linux.h"

#include <fcntl.h>
#include <poll.h>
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

#include "serial/sysfs_discovery.h"
#include "serial/termios2_line.h"
#include "serial/uucp_lock.h"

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
        if (!limited_) return -1;
        // The cast drops fractions, so less than one whole millisecond left already counts as
        // passed.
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

// A failed query counts as nothing waiting, which is how pauseWatching tells a hang-up from input.
bool hasWaitingBytes(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

// Another opener set TIOCEXCL (screen run as root does). A kernel too old to say
// counts as not exclusive.
bool isInExclusiveMode(int fd) {
    int exclusive = 0;
    return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

}  // namespace

bool LinuxSerialPlatform::fail(int code) {
    lastError_ = static_cast<uint32_t>(code);
    return false;
}

std::string LinuxSerialPlatform::resolveDevicePath(const std::string& deviceName) const {
    // An absolute path is used as it stands; other names go through the aliases, and an empty
    // result makes openExclusive report ENOENT.
    if (!deviceName.empty() && deviceName.front() == '/') return deviceName;
    return aliases_.pathFor(deviceName);
}

PortHandle LinuxSerialPlatform::openExclusive(const std::string& deviceName) {
    const std::string path = resolveDevicePath(deviceName);
    if (path.empty()) {
        fail(ENOENT);
        return kNoPort;
    }
    // Asked before opening, because opening a terminal can itself raise its modem lines and
    // disturb the program that holds it.
    if (isHeldByUucpLock(path, config_.lockDirs)) {
        fail(EBUSY);
        return kNoPort;
    }
    // O_NOCTTY keeps the line from becoming the controlling terminal, O_NONBLOCK keeps open from
    // waiting for a carrier and gives read and write their EAGAIN, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return kNoPort;
    }
    int code = 0;
    // The order matters: exclusive mode is tested before this code sets it, or it would find its
    // own flag, and it is set only once the flock is held.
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
    // The code was saved above because closing the descriptor, which also drops the flock, may
    // change errno.
    if (code != 0) {
        ::close(fd);
        fail(code);
        return kNoPort;
    }
    return static_cast<PortHandle>(fd);
}

bool LinuxSerialPlatform::close(PortHandle port) {
    // Descriptor numbers are reused, so a leftover entry would give the next port this one's write
    // time-out.
    writeTimeouts_.erase(port);
    // Exclusive mode belongs to the terminal, not the descriptor, and would stay on while another
    // descriptor has the line open.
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

bool LinuxSerialPlatform::applyTimeouts(PortHandle port, const Timeouts& timeouts) {
    // Reads never wait, so only the write time-out has work to do.
    if (fcntl(descriptor(port), F_GETFD) < 0) return fail(errno);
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
        // No data yet is a success with 0 bytes, not a failure.
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(errno);
        bytesRead = 0;
        return true;
    }
    bytesRead = static_cast<uint32_t>(got);
    return true;
}

// One deadline covers the whole buffer, not each piece. If 16 bytes are asked for and the driver
// takes 10, next moves on by 10 and the remaining 6 are tried at once; when the driver is full,
// poll waits for the time left. After ETIMEDOUT part of the data may already have been accepted,
// and the caller is not told how much.
bool LinuxSerialPlatform::write(PortHandle port, const void* buffer, uint32_t length) {
    auto timeout = writeTimeouts_.find(port);
    const uint32_t limitMs = timeout == writeTimeouts_.end() ? 0 : timeout->second;
    const WriteDeadline deadline(limitMs);
    const char* next = static_cast<const char*>(buffer);
    uint32_t left = length;
    while (left > 0) {
        const ssize_t done = ::write(descriptor(port), next, left);
        if (done > 0) {
            next += done;
            left -= static_cast<uint32_t>(done);
            continue;
        }
        if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return fail(errno);
        const int waitMs = deadline.remainingMs();
        if (waitMs == 0) return fail(ETIMEDOUT);
        pollfd ready{descriptor(port), POLLOUT, 0};
        // The events are not examined: after a time-out, a signal or a line error, the next write
        // attempt or the deadline decides.
        if (poll(&ready, 1, waitMs) < 0 && errno != EINTR) return fail(errno);
    }
    return true;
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

bool LinuxSerialPlatform::waitForInput(PortHandle port, uint32_t timeoutMs) {
    pollfd ready{descriptor(port), POLLIN, 0};
    // poll takes a negative time-out as endless, and 4294967295 would turn into -1 without this
    // limit.
    const int timeout = static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX));
    const int got = poll(&ready, 1, timeout);
    // A hung-up or failing line wakes the caller too: its status query reports it.
    return got > 0 || (got < 0 && errno != EINTR);
}

void LinuxSerialPlatform::pauseWatching(PortHandle port, uint32_t milliseconds,
                                        const std::function<void()>& onInput) {
    // An injected sleep takes the pause in one call, so onInput runs at most once, afterwards.
    if (config_.sleep) {
        config_.sleep(milliseconds);
        if (hasWaitingBytes(descriptor(port))) onInput();
        return;
    }
    const uint64_t end = nowMs() + milliseconds;
    // The time left is worked out afresh on each round, so time spent in onInput counts towards
    // the pause: input after 30 of 100 ms leaves at most 70 to wait. onInput has to take the
    // waiting bytes, or poll returns at once and the loop spins.
    for (uint64_t now = nowMs(); now < end; now = nowMs()) {
        if (!waitForInput(port, static_cast<uint32_t>(end - now))) continue;
        if (!hasWaitingBytes(descriptor(port))) {
            // Woken by a hang-up: nothing to drain, so wait out the rest blind.
            const uint64_t later = nowMs();
            // The end may have passed since the last look, and the unsigned subtraction would then
            // wrap to a huge sleep.
            sleepMs(later < end ? static_cast<uint32_t>(end - later) : 0);
            return;
        }
        onInput();
    }
}

uint64_t LinuxSerialPlatform::nowMs() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

bool LinuxSerialPlatform::meansDeviceGone(uint32_t code) {
    return code == EIO || code == ENXIO || code == ENODEV;
}

bool LinuxSerialPlatform::enumerate(std::vector<EnumeratedDevice>& devices) {
    std::vector<DiscoveredPort> ports;
    int code = 0;
    // Ports are gathered in a local list, so a failed discovery leaves the caller's devices
    // untouched.
    if (!discoverSerialPorts(config_.sysRoot, config_.devRoot, ports, code)) return fail(code);
    devices.clear();
    for (const auto& port : ports) {
        EnumeratedDevice device;
        device.hasFriendlyName = port.described;
        if (port.described) {
            device.friendlyName = friendlyPortName(port.description, port.devicePath, aliases_.aliasFor(port.devicePath));
        } else {
            // A port that could not be described is still listed, with its code in place of a
            // name.
            device.errorCode = static_cast<uint32_t>(port.errorCode);
        }
        devices.push_back(device);
    }
    return true;
}

SerialPlatform& systemPlatform() {
    // Built on first use and shared by all callers, along with its last error and write time-outs.
    static LinuxSerialPlatform platform;
    return platform;
}

}  // namespace serial
