// How frames reach the window: a swap, or where the drawing is done in software (Mesa's
// rasterisers) on a local X server, only the boxes that changed, read from the kept
// framebuffer into shared memory and put into the window (MIT-SHM). Software GL's own
// copy into the window draws a textured quad, which costs as much as the frame; on a GPU
// the swap stays, with its tear-free timing.
#pragma once

#include <memory>

#include "gui/drawing/frame_painter.h"
#include "gui/drawing/software_painter.h"

struct GLFWwindow;

// `renderer`: the context's GL_RENDERER text.
std::unique_ptr<Presenter> windowPresenter(GLFWwindow* window, const char* renderer);

// The window's pixels in memory shared with a local X server, for the software painter;
// null where there is none (another system, a remote display).
std::unique_ptr<SoftwareSurface> sharedImageSurface(GLFWwindow* window);

// Swaps the whole of it, as every system can.
std::unique_ptr<Presenter> swapPresenter(GLFWwindow* window);

// Whether GL_RENDERER names one of Mesa's software rasterisers.
bool isSoftwareRenderer(const char* renderer);
