// A helper program that a test starts (socat, flock), in a process group of its own
// so that stopping it also stops whatever it started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
public:
    // Runs argv[0] from PATH; its standard output and error are collected together.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads the child's output until it holds text; false after timeoutMs.
    bool waitForOutput(const std::string& text, int timeoutMs);
    const std::string& output() const { return output_; }
    // The exit status once the child has ended, or -1 after timeoutMs.
    int waitForExit(int timeoutMs);
    // Ends the child's process group: asked first, killed after a short grace. Returns once
    // no process of the group runs, with the child reaped.
    void stop();

private:
    void reaped(int waitStatus);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string output_;
    int status_ = -1;
};

}  // namespace test_support
