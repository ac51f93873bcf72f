/*
 * Starts socat as a child process that joins two pseudo-terminals, each reachable by a link in a
 * fresh temporary directory. The constructor waits until both links exist and then opens the
 * device end, so send and receive share that one descriptor while the other end is opened by its
 * path. The destructor closes the descriptor, stops the child and then removes the links and the
 * directory.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kPatience(5);

}  // namespace

PtyPair::PtyPair() {
    char pattern[] = "/tmp/monitor-pty-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    monitorEnd_ = directory_ + "/monitor";
    deviceEnd_ = directory_ + "/device";
    const std::string first = "pty,raw,echo=0,link=" + monitorEnd_;
    const std::string second = "pty,raw,echo=0,link=" + deviceEnd_;
    std::vector<char*> argv = {const_cast<char*>("socat"), const_cast<char*>(first.c_str()),
                               const_cast<char*>(second.c_str()), nullptr};
    if (posix_spawnp(&socat_, "socat", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("socat could not be started");
    }
    const auto deadline = Clock::now() + kPatience;
    // The spawn returns before socat has made its links, so both paths are polled every 10 ms
    // until the deadline.
    while (access(monitorEnd_.c_str(), F_OK) != 0 || access(deviceEnd_.c_str(), F_OK) != 0) {
        if (Clock::now() > deadline) throw std::runtime_error("socat made no pty pair");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    device_ = open(deviceEnd_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device_ < 0) throw std::runtime_error("the device end does not open");
}

PtyPair::~PtyPair() {
    if (device_ >= 0) close(device_);
    if (socat_ > 0) {
        kill(socat_, SIGTERM);
        // Reaps the child, so no zombie stays behind in the test process.
        waitpid(socat_, nullptr, 0);
    }
    unlink(monitorEnd_.c_str());
    unlink(deviceEnd_.c_str());
    rmdir(directory_.c_str());
}

std::string PtyPair::receive(size_t count) {
    std::string received;
    const auto deadline = Clock::now() + kPatience;
    // Each poll waits at most 50 ms, so the deadline is checked often. A timeout returns fewer
    // than count bytes, and a chunk of up to 256 can return more.
    while (received.size() < count && Clock::now() < deadline) {
        pollfd readable{device_, POLLIN, 0};
        if (poll(&readable, 1, 50) <= 0) continue;
        char chunk[256];
        const ssize_t got = read(device_, chunk, sizeof chunk);
        if (got > 0) received.append(chunk, static_cast<size_t>(got));
    }
    return received;
}

void PtyPair::send(const std::string& bytes) {
    if (write(device_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("the device end took less than was written");
    }
}
