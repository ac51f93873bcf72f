// The system's font files that may hold a code point the built-in font lacks: on Linux the
// one fontconfig matches for it (checked to hold it), on Windows the system's fonts in order
// (Consolas, Segoe UI, MS Gothic, Malgun Gothic, SimSun), which the atlas then tries in turn.
#pragma once

#include <string>
#include <vector>

struct FontFile {
    std::string path;
    int index = 0;  // the face in a collection (.ttc)
    bool operator==(const FontFile& other) const { return path == other.path && index == other.index; }
};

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
