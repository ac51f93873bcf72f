/*
 * Opens a terminal by path, makes it raw and moves bytes through it within a time limit. The
 * descriptor is non-blocking, so writeAll and receive do not hang in write or read but retry until
 * a steady-clock deadline. After a failed open it stays -1, and a non-empty transfer then just
 * runs out its time.
 */
#include "device_end.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Never negative, because poll takes a negative timeout as no limit at all.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

DeviceEnd::DeviceEnd(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios line{};
    if (fd_ >= 0 && tcgetattr(fd_, &line) == 0) {
        cfmakeraw(&line);
        tcsetattr(fd_, TCSANOW, &line);
    }
}

DeviceEnd::~DeviceEnd() {
    if (fd_ >= 0) close(fd_);
}

bool DeviceEnd::writeAll(const std::string& bytes, int timeoutMs) {
    size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < bytes.size() && Clock::now() < deadline) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        // A full line makes write fail with EAGAIN, so the rest is offered again from done after 1
        // ms.
        if (n > 0) done += static_cast<size_t>(n);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done == bytes.size();
}

std::string DeviceEnd::receive(size_t count, int timeoutMs) {
    std::string received;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received.size() < count && Clock::now() < deadline) {
        pollfd readable{fd_, POLLIN, 0};
        if (poll(&readable, 1, millisecondsUntil(deadline)) <= 0) continue;
        char chunk[512];
        const ssize_t got = read(fd_, chunk, sizeof chunk);
        if (got > 0) received.append(chunk, static_cast<size_t>(got));
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a hung-up end polls readable
    }
    return received;
}

}  // namespace test_support
