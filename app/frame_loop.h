// The frame loop. Between frames the window's thread sleeps until there is work: a
// window event, or the link's reader waking it with received bytes, which are taken
// into the history at once. A frame is drawn only when something may have changed
// what the window shows, at most once per display refresh, and never while the
// window is iconified.
#pragma once

#include "gui/drawing/gl_loader.h"

struct GLFWwindow;
struct MonitorState;
class EndingWatch;
class Painter;
class SettingsKeeper;
class UseImGUI;
class WindowEventWatch;

struct FrameLoopSetup {
    GLFWwindow* window;
    WindowEventWatch* events;
    UseImGUI* gui;
    MonitorState* state;
    const GlFunctions* gl;
    Painter* painter;  // clears, draws and shows each frame
    const EndingWatch* ending;
    SettingsKeeper* settings;  // told after each frame; writes when due
};

// The primary monitor's refresh period in seconds; 60 Hz where it is unknown.
double displayRefreshPeriod();

// Runs until the user closes the window or the system asks the program to end.
void runFrameLoop(const FrameLoopSetup& setup);
