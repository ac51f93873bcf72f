#include "gui/drawing/window_present.h"

std::unique_ptr<Presenter> windowPresenter(GLFWwindow* window, const char*) { return swapPresenter(window); }
