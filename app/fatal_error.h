// How start-up gives up: the reason told to the user, then exit status 1. On Linux the
// reason is one line on standard error; on Windows, where a program started from the
// Start menu has no console, a message box tells it as well (startup_failure_*.cpp).
#pragma once

// Keeps GLFW's latest error description, the reason behind a failed glfwInit or
// glfwCreateWindow; called before glfwInit.
void watchGlfwErrors();

// No window with an OpenGL 3.0 context: GLFW's reason and what the program needs.
[[noreturn]] void failWindowStartup();

// Any other failure of start-up, told as message.
[[noreturn]] void failStartup(const char* message);
