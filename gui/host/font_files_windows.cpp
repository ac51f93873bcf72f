#include <cstdlib>
#include <fstream>

#include "gui/host/font_files.h"

struct FontFiles::Impl {
    std::vector<FontFile> present;
};

FontFiles::FontFiles() : impl_(new Impl) {
    const char* windows = std::getenv("WINDIR");
    const std::string folder = std::string(windows ? windows : "C:\\Windows") + "\\Fonts\\";
    for (const char* name : {"consola.ttf", "segoeui.ttf", "msgothic.ttc", "malgun.ttf", "simsun.ttc"}) {
        if (std::ifstream(folder + name, std::ios::binary)) impl_->present.push_back(FontFile{folder + name, 0});
    }
}

FontFiles::~FontFiles() { delete impl_; }

std::vector<FontFile> FontFiles::filesFor(char32_t /*codePoint*/) { return impl_->present; }
