/*
 * Looks once, at construction, for a fixed list of Windows fonts and offers those that open as
 * candidates for every code point. Font files are read whole into memory that the returned object
 * owns.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gui/host/font_files.h"

struct FontFiles::Impl {
    std::vector<FontFile> present;
};

FontFiles::FontFiles() : impl_(new Impl) {
    const char* windows = std::getenv("WINDIR");
    const std::string folder = std::string(windows ? windows : "C:\\Windows") + "\\Fonts\\";
    for (const char* name : {"consola.ttf", "segoeui.ttf", "msgothic.ttc", "malgun.ttf", "simsun.ttc"}) {
        // Opening the file is the test for its presence; collections are offered with their first
        // face only.
        if (std::ifstream(folder + name, std::ios::binary)) impl_->present.push_back(FontFile{folder + name, 0});
    }
}

FontFiles::~FontFiles() { delete impl_; }

std::vector<FontFile> FontFiles::filesFor(char32_t /*codePoint*/) { return impl_->present; }

namespace {

class ReadFont : public FontBytes {
public:
    std::vector<char> bytes;
};

}  // namespace

std::unique_ptr<FontBytes> readFontFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto font = std::make_unique<ReadFont>();
    font->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (font->bytes.empty()) return nullptr;
    // Set only after the vector is filled, since growing it would move the buffer.
    font->data = font->bytes.data();
    font->size = font->bytes.size();
    return font;
}
