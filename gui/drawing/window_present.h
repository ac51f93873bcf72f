// How the window's back buffer reaches the screen: a swap, or where the system offers it
// and the drawing is done in software (GLX_MESA_copy_sub_buffer on Mesa's software
// rasterisers), a copy of only the boxes that changed. On a GPU the swap stays, with
// its tear-free timing.
#pragma once

#include <memory>

#include "gui/drawing/frame_painter.h"

struct GLFWwindow;

// `renderer`: the context's GL_RENDERER text.
std::unique_ptr<Presenter> windowPresenter(GLFWwindow* window, const char* renderer);

// Swaps the whole of it, as every system can.
std::unique_ptr<Presenter> swapPresenter(GLFWwindow* window);

// Whether GL_RENDERER names one of Mesa's software rasterisers.
bool isSoftwareRenderer(const char* renderer);
