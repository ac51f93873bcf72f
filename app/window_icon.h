// The program's own icon on its window, for task switchers and docks that do not find it
// through the desktop entry.
#pragma once

struct GLFWwindow;

void setWindowIcon(GLFWwindow* window);
