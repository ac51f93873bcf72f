// The system's font files that may hold a code point the built-in font lacks: on Linux the
// one fontconfig matches for it (checked to hold it), on Windows the system's fonts in order
// (Consolas, Segoe UI, MS Gothic, Malgun Gothic, SimSun), which the atlas then tries in turn.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct FontFile {
    std::string path;
    int index = 0;  // the face in a collection (.ttc)
    bool operator==(const FontFile& other) const { return path == other.path && index == other.index; }
};

// A font file's bytes, read only: mapped where the system can (the page cache then holds
// them, and only the parts the atlas reads are read), else read whole.
class FontBytes {
public:
    virtual ~FontBytes() = default;
    const char* data = nullptr;
    size_t size = 0;
};
// Null when the file cannot be read.
std::unique_ptr<FontBytes> readFontFile(const std::string& path);
// Whether the bytes are a TrueType or OpenType font, or a collection of them, that has
// face index: the atlas asserts on anything else.
bool holdsFontFace(const char* data, size_t size, int index);

class FontFiles {
public:
    FontFiles();
    ~FontFiles();
    FontFiles(const FontFiles&) = delete;
    FontFiles& operator=(const FontFiles&) = delete;

    // Best first; empty when no font is known to have it.
    std::vector<FontFile> filesFor(char32_t codePoint);

private:
    struct Impl;
    Impl* impl_;
};
