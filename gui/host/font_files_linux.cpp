#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/host/font_files.h"

#include <cstring>

namespace {

// What Dear ImGui's rasteriser reads: TrueType and OpenType outlines, collections too.
bool readableFormat(const char* format) {
    return std::strcmp(format, "TrueType") == 0 || std::strcmp(format, "CFF") == 0;
}

}  // namespace

// The files found so far with their character sets: most code points are in a file
// already found, which saves a match.
struct FontFiles::Impl {
    struct Known {
        FontFile file;
        FcCharSet* characters;
    };
    FcConfig* config = nullptr;
    std::vector<Known> known;
};

FontFiles::FontFiles() : impl_(new Impl) { impl_->config = FcInitLoadConfigAndFonts(); }

FontFiles::~FontFiles() {
    for (const Impl::Known& known : impl_->known) FcCharSetDestroy(known.characters);
    if (impl_->config) FcConfigDestroy(impl_->config);
    delete impl_;
    // Nothing else in the program uses fontconfig.
    FcFini();
}

std::vector<FontFile> FontFiles::filesFor(char32_t codePoint) {
    for (const Impl::Known& known : impl_->known) {
        if (FcCharSetHasChar(known.characters, codePoint)) return {known.file};
    }
    if (!impl_->config) return {};
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    FcConfigSubstitute(impl_->config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Sorted rather than matched: the best match may be a format the atlas cannot read
    // (Type 1, bitmap fonts), and the next that holds the code point will do.
    FcFontSet* sorted = FcFontSort(impl_->config, pattern, FcFalse, nullptr, &result);
    std::vector<FontFile> files;
    for (int i = 0; sorted && i < sorted->nfont && files.empty(); ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcCharSet* characters = nullptr;
        FcChar8* path = nullptr;
        FcChar8* format = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &characters) != FcResultMatch ||
            !FcCharSetHasChar(characters, codePoint) ||
            FcPatternGetString(candidate, FC_FILE, 0, &path) != FcResultMatch ||
            FcPatternGetString(candidate, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            !readableFormat(reinterpret_cast<const char*>(format))) {
            continue;
        }
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        const FontFile file{reinterpret_cast<const char*>(path), index};
        impl_->known.push_back({file, FcCharSetCopy(characters)});
        files.push_back(file);
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return files;
}

namespace {

class MappedFont : public FontBytes {
public:
    ~MappedFont() override {
        if (data) munmap(const_cast<char*>(data), size);
    }
};

}  // namespace

std::unique_ptr<FontBytes> readFontFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    auto mapped = std::make_unique<MappedFont>();
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        void* at = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            mapped->data = static_cast<const char*>(at);
            mapped->size = static_cast<size_t>(info.st_size);
        }
    }
    close(fd);
    if (!mapped->data) return nullptr;
    return mapped;
}
