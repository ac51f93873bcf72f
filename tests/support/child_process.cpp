#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

// How long a child asked to end may take before it is killed.
constexpr int kStopGraceMs = 2000;

// Whether a process of the group still runs. One that has ended and waits to be reaped
// no longer counts: it has let go of its files and locks.
bool groupRunning(pid_t group) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const size_t afterName = stat.rfind(')');  // the name may hold blanks and brackets
        char state = 0;
        int parent = 0, processGroup = 0;
        if (afterName == std::string::npos ||
            std::sscanf(stat.c_str() + afterName + 1, " %c %d %d", &state, &parent, &processGroup) != 3) {
            continue;  // it has just gone
        }
        if (processGroup == group && state != 'Z' && state != 'X') return true;
    }
    return false;
}

// False when some process of the group still runs after timeoutMs; a negative timeout waits on.
bool waitForGroupEnd(pid_t group, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (groupRunning(group)) {
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeFds[1]);
    outputFd_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    stop();
    if (outputFd_ >= 0) close(outputFd_);
}

bool ChildProcess::waitForOutput(const std::string& text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || outputFd_ < 0) return false;
        pollfd readable{outputFd_, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[512];
        const ssize_t got = read(outputFd_, chunk, sizeof chunk);
        if (got <= 0) return false;  // the child closed its output without writing text
        output_.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

int ChildProcess::waitForExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void ChildProcess::stop() {
    if (pid_ <= 0) return;
    // Until the child is reaped its id stays the group's, so no stranger gets these signals.
    // The whole group must end: a process the child started may hold the port's lock.
    kill(-pid_, SIGTERM);
    if (!waitForGroupEnd(pid_, kStopGraceMs)) {
        kill(-pid_, SIGKILL);
        // Nothing survives SIGKILL: wait for it however long a loaded machine takes.
        waitForGroupEnd(pid_, -1);
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped(status);
}

void ChildProcess::reaped(int waitStatus) {
    pid_ = -1;
    status_ = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace test_support
