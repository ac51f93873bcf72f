#include "gui/drawing/window_present.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <vector>

#include "gui/drawing/kept_frame.h"
#include "gui/drawing/software_painter.h"

// GLFW's native access, declared as glfw3native.h declares it: that header would want the
// headers of XRandR and more, which nothing else here needs.
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace {

bool requestFailed = false;

// Xlib's own handler ends the program: a refused attach or put falls back to the swap instead.
int noteRequestError(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

// Runs requests, waits for the server's answers and tells whether it refused any.
template <typename Requests>
bool serverTook(Display* display, Requests requests) {
    XSync(display, False);
    requestFailed = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteRequestError);
    requests();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !requestFailed;
}

// An image in memory that the process shares with the X server, as large as the window,
// whose boxes are put into the window. Each put is waited for before the image is written
// again.
class SharedImage {
public:
    explicit SharedImage(GLFWwindow* window) : display_(glfwGetX11Display()), window_(glfwGetX11Window(window)) {}
    ~SharedImage() { release(); }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // False when the window's pixels are not 32-bit BGRX or the server shares no memory
    // with this process (a remote display).
    bool make(int width, int height);
    // Made anew for a new size; false when that fails.
    bool fit(int width, int height);
    // Puts the boxes (rows from the top) and waits for the server; false when it refused.
    bool put(const std::vector<CanvasBox>& boxes);

    XImage* image() const { return image_; }

private:
    void release();

    Display* display_;
    Window window_;
    GC gc_ = nullptr;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
};

bool SharedImage::make(int width, int height) {
    XWindowAttributes attributes{};
    if (!XShmQueryExtension(display_) || !XGetWindowAttributes(display_, window_, &attributes)) return false;
    const Visual* visual = attributes.visual;
    if ((attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff || ImageByteOrder(display_) != LSBFirst) {
        return false;
    }
    image_ = XShmCreateImage(display_, attributes.visual, attributes.depth, ZPixmap, nullptr, &segment_, width, height);
    if (image_ == nullptr || image_->bits_per_pixel != 32) return false;
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    // Removed now, it goes once both sides let go of it, however the program ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) return false;
    if (!serverTook(display_, [this] { XShmAttach(display_, &segment_); })) return false;
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    return true;
}

bool SharedImage::fit(int width, int height) {
    if (image_ != nullptr && image_->width == width && image_->height == height) return true;
    release();
    return make(width, height);
}

void SharedImage::release() {
    if (gc_ != nullptr) {
        XShmDetach(display_, &segment_);
        XFreeGC(display_, gc_);
        XSync(display_, False);
    }
    if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
    if (image_ != nullptr) {
        image_->data = nullptr;
        XDestroyImage(image_);
    }
    gc_ = nullptr;
    image_ = nullptr;
    segment_ = XShmSegmentInfo{};
}

bool SharedImage::put(const std::vector<CanvasBox>& boxes) {
    return serverTook(display_, [&] {
        for (const CanvasBox& box : boxes) {
            XShmPutImage(display_, window_, gc_, image_, box.x0, box.y0, box.x0, box.y0, box.x1 - box.x0,
                         box.y1 - box.y0, False);
        }
    });
}

// Boxes of the kept framebuffer read into the shared image and put into the window.
class SharedImagePresenter : public Presenter {
public:
    explicit SharedImagePresenter(GLFWwindow* window) : glfwWindow_(window), image_(window) {}

    bool make(int width, int height) { return image_.make(width, height); }
    bool showBoxes(const KeptFrame& kept, const std::vector<PixelBox>& boxes) override;
    // Frames drawn whole go to the back buffer and are swapped in, as everywhere.
    void showWhole() override { glfwSwapBuffers(glfwWindow_); }

private:
    void copyIn(const KeptFrame& kept, const PixelBox& box, int top);

    GLFWwindow* glfwWindow_;
    SharedImage image_;
    std::vector<unsigned char> rows_;
    bool broken_ = false;
};

// OpenGL gives the rows bottom first; the image holds them top first.
void SharedImagePresenter::copyIn(const KeptFrame& kept, const PixelBox& box, int top) {
    XImage* image = image_.image();
    const size_t rowBytes = static_cast<size_t>(box.width) * 4;
    rows_.resize(rowBytes * box.height);
    kept.readBgra(box, rows_.data());
    for (int row = 0; row < box.height; ++row) {
        char* to = image->data + static_cast<size_t>(top + row) * image->bytes_per_line + static_cast<size_t>(box.x) * 4;
        std::memcpy(to, rows_.data() + rowBytes * (box.height - 1 - row), rowBytes);
    }
}

bool SharedImagePresenter::showBoxes(const KeptFrame& kept, const std::vector<PixelBox>& boxes) {
    // A new content scale gives the window a new size.
    if (broken_ || !image_.fit(kept.width(), kept.height())) {
        broken_ = true;
        return false;
    }
    std::vector<CanvasBox> puts;
    for (const PixelBox& box : boxes) {
        const int top = kept.height() - box.y - box.height;
        copyIn(kept, box, top);
        puts.push_back({box.x, top, box.x + box.width, top + box.height});
    }
    broken_ = !image_.put(puts);
    return !broken_;
}

// The software painter's frames drawn straight into the shared image: nothing to copy.
class SharedImageSurface : public SoftwareSurface {
public:
    explicit SharedImageSurface(GLFWwindow* window) : image_(window) {}

    bool make(int width, int height) { return image_.make(width, height); }
    uint32_t* frame(int width, int height, int& stride, bool& remade) override;
    void show(const std::vector<CanvasBox>& boxes) override { image_.put(boxes); }

private:
    SharedImage image_;
};

uint32_t* SharedImageSurface::frame(int width, int height, int& stride, bool& remade) {
    const XImage* before = image_.image();
    remade = before == nullptr || before->width != width || before->height != height;
    if (!image_.fit(width, height)) return nullptr;
    const XImage* image = image_.image();
    stride = image->bytes_per_line / 4;
    return reinterpret_cast<uint32_t*>(image->data);
}

}  // namespace

namespace {

// One as large as the window's framebuffer; null when it cannot be made.
template <typename Shared>
std::unique_ptr<Shared> madeFor(GLFWwindow* window) {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    auto shared = std::make_unique<Shared>(window);
    if (width > 0 && height > 0 && shared->make(width, height)) return shared;
    return nullptr;
}

}  // namespace

std::unique_ptr<Presenter> windowPresenter(GLFWwindow* window, const char* renderer) {
    if (!isSoftwareRenderer(renderer) || glfwGetX11Display() == nullptr) return swapPresenter(window);
    if (std::unique_ptr<Presenter> shared = madeFor<SharedImagePresenter>(window)) return shared;
    return swapPresenter(window);
}

std::unique_ptr<SoftwareSurface> sharedImageSurface(GLFWwindow* window) {
    if (glfwGetX11Display() == nullptr) return nullptr;
    return madeFor<SharedImageSurface>(window);
}
