// The ways the system asks the program to end besides a window close: SIGTERM, SIGINT
// and SIGHUP on Linux; Ctrl+C, Ctrl+Break, closing the console, logoff and shutdown on
// Windows. Each ends the frame loop as a window close does, so that main closes the
// link (the port freed, its exclusive mode and lock released) before the process goes.
// No work is done in a signal handler: a thread of this watch takes the requests.
// One file a system (program_ending_posix.cpp, program_ending_windows.cpp).
#pragma once

#include <functional>

struct GLFWwindow;

class EndingWatch {
public:
    // Before any other thread starts, so that every thread leaves the requests to it.
    EndingWatch();
    ~EndingWatch();
    EndingWatch(const EndingWatch&) = delete;
    EndingWatch& operator=(const EndingWatch&) = delete;

    // From now on a request wakes the window's loop. closeNow does main's clean-up at
    // once, for a session end that will not wait for the loop to come round.
    void watch(GLFWwindow* window, std::function<void()> closeNow);
    bool requested() const;
    // After main's clean-up: a process asked to end by a signal ends with that signal,
    // so that its parent sees it; otherwise this returns.
    void finish();
};
