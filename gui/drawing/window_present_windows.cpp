#include "gui/drawing/window_present.h"

std::unique_ptr<Presenter> windowPresenter(GLFWwindow* window, const char*) { return swapPresenter(window); }

// No shared image: the software painter is not used.
std::unique_ptr<SoftwareSurface> sharedImageSurface(GLFWwindow*) { return nullptr; }
