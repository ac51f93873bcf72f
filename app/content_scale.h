// The window at the desktop's content scale, what a 150% or 200% setting gives: the window is
// its design size times the scale, and the monitor window is drawn at the scale. Screen
// coordinates are pixels on X11 and Windows, where GLFW_SCALE_TO_MONITOR has already sized the
// window at creation.
#pragma once

struct GLFWwindow;
struct GlFunctions;

// Pins the window at its design size times its content scale (its size limits), and notes
// every later change of the scale, as when the window moves to a monitor of another scale.
// At scale 1 the limits are the design size.
void watchContentScale(GLFWwindow* window, int designWidth, int designHeight);

// Whether a change of the scale waits for applyPendingContentScale: a frame is due then.
bool contentScaleChangePending();

// Call before each NewFrame. When the window's scale is not the one the layout is drawn at
// (after a change, and at start-up on a scaled desktop): draws the layout at the new scale,
// pins the window at its size for it and sets the viewport to the framebuffer. True when it
// applied a change.
bool applyPendingContentScale(GLFWwindow* window, const GlFunctions& gl);
