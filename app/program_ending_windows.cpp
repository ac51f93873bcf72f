#include "app/program_ending.h"

#include <windows.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

#include <atomic>
#include <utility>

namespace {

// What a console program ended by Ctrl+C reports, so that the console sees it.
constexpr UINT kEndedByConsole = 0xC000013A;

std::atomic<bool> endRequested{false};
std::atomic<bool> windowWatched{false};
// Set once main's clean-up is done; a console event that ends the process when its
// handler returns waits for it.
HANDLE cleanedUp = nullptr;
std::function<void()> closeNowFunction;
WNDPROC glfwWindowProc = nullptr;

BOOL WINAPI onConsoleControl(DWORD event) {
    endRequested = true;
    if (windowWatched) glfwPostEmptyEvent();
    const bool endsOnReturn = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (endsOnReturn) WaitForSingleObject(cleanedUp, 4000);
    return TRUE;
}

// The session ends once WM_ENDSESSION has been answered: the clean-up cannot wait for
// the loop, so it runs here, on the window's thread.
LRESULT CALLBACK watchSessionEnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam != FALSE && closeNowFunction) {
        endRequested = true;
        closeNowFunction();
        closeNowFunction = nullptr;
    }
    return CallWindowProcW(glfwWindowProc, window, message, wParam, lParam);
}

}  // namespace

EndingWatch::EndingWatch() {
    cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

EndingWatch::~EndingWatch() { SetEvent(cleanedUp); }

void EndingWatch::watch(GLFWwindow* window, std::function<void()> closeNow) {
    closeNowFunction = std::move(closeNow);
    HWND handle = glfwGetWin32Window(window);
    glfwWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchSessionEnd)));
    windowWatched = true;
}

bool EndingWatch::requested() const { return endRequested; }

void EndingWatch::finish() {
    windowWatched = false;
    SetEvent(cleanedUp);
    if (endRequested) ExitProcess(kEndedByConsole);
}
