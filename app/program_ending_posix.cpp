#include "app/program_ending.h"

#include <GLFW/glfw3.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> endingSignal{0};
std::atomic<bool> windowWatched{false};

sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// Ends the process with the signal as though it had never been caught.
[[noreturn]] void endBySignal(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void takeSignals() {
    const sigset_t signals = endingSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        // Before the loop runs no port is open and no step of start-up need finish:
        // ending at once is what keeps a step that waits from outliving the request.
        if (!windowWatched) endBySignal(signal);
        // A second request while the first is being served ends at once.
        int none = 0;
        if (!endingSignal.compare_exchange_strong(none, signal)) endBySignal(signal);
        if (windowWatched) glfwPostEmptyEvent();
    }
}

}  // namespace

EndingWatch::EndingWatch() {
    const sigset_t signals = endingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Lives as long as the process; blocked in sigwait, it holds nothing up at exit.
    std::thread(takeSignals).detach();
}

EndingWatch::~EndingWatch() = default;

void EndingWatch::watch(GLFWwindow*, std::function<void()>) { windowWatched = true; }

bool EndingWatch::requested() const { return endingSignal != 0; }

void EndingWatch::finish() {
    windowWatched = false;
    const int signal = endingSignal;
    if (signal != 0) endBySignal(signal);
}
