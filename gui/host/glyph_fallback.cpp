#include "gui/host/glyph_fallback.h"

#include <algorithm>
#include <cmath>

#include "text/utf8_text.h"

namespace {

constexpr float kColumnShare = 7.0f / 13.0f;  // the built-in font's cell: 7 px wide for 13 px of height

uint32_t decode(const unsigned char* bytes, size_t length) {
    if (length == 2) return ((bytes[0] & 0x1fu) << 6) | (bytes[1] & 0x3fu);
    if (length == 3) return ((bytes[0] & 0x0fu) << 12) | ((bytes[1] & 0x3fu) << 6) | (bytes[2] & 0x3fu);
    return ((bytes[0] & 0x07u) << 18) | ((bytes[1] & 0x3fu) << 12) | ((bytes[2] & 0x3fu) << 6) | (bytes[3] & 0x3fu);
}

void appendRanges(std::vector<ImWchar>& ranges, const std::vector<ImWchar>& sorted) {
    ranges.clear();
    for (size_t at = 0; at < sorted.size();) {
        size_t end = at + 1;
        while (end < sorted.size() && sorted[end] == sorted[end - 1] + 1) ++end;
        ranges.push_back(sorted[at]);
        ranges.push_back(sorted[end - 1]);
        at = end;
    }
    ranges.push_back(0);
}

}  // namespace

bool isWide(uint32_t c) {
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0x303e) || (c >= 0x3041 && c <= 0x33ff) ||
           (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xa000 && c <= 0xa4cf) ||
           (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) ||
           (c >= 0xff00 && c <= 0xff60) || (c >= 0xffe0 && c <= 0xffe6);
}

GlyphFallback::GlyphFallback() = default;
GlyphFallback::~GlyphFallback() = default;

void GlyphFallback::noteCodePoint(uint32_t codePoint, const ImFont& font) {
    // The atlas holds 16-bit code points only.
    if (codePoint > 0xffff) return;
    const ImWchar c = static_cast<ImWchar>(codePoint);
    const auto seen = lastSeen_.find(c);
    if (seen != lastSeen_.end()) {
        seen->second = ++clock_;
        return;
    }
    if (missing_.count(c) || font.FindGlyphNoFallback(c)) return;
    waiting_.insert(c);
}

void GlyphFallback::noteText(const char* text, size_t length, const ImFont& font) {
    for (size_t at = 0; at < length;) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const size_t sequence = utf8SequenceLength(text + at, length - at);
        if (sequence == 0) {
            ++at;
            continue;
        }
        noteCodePoint(decode(reinterpret_cast<const unsigned char*>(text + at), sequence), font);
        at += sequence;
    }
}

bool GlyphFallback::noteArrived(const history::HistoryStore& store, const ImFont& font) {
    if (clears_ != store.clears() || scanned_ > store.endOffset()) {
        clears_ = store.clears();
        scanned_ = 0;
    }
    scanned_ = std::max(scanned_, store.firstOffset());
    while (scanned_ < store.endOffset()) {
        const std::string_view span = store.receivedSpan(scanned_, store.endOffset());
        if (span.empty()) break;
        size_t whole = span.size();
        if (scanned_ + span.size() == store.endOffset()) {
            // A character not complete yet is looked at once the rest of it arrives.
            size_t back = 0;
            while (back < 3 && back < whole && (static_cast<unsigned char>(span[whole - 1 - back]) & 0xc0) == 0x80) ++back;
            const unsigned char lead = static_cast<unsigned char>(span[whole - 1 - std::min(back, whole - 1)]);
            const size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
            if (lead >= 0xc0 && back + 1 < need) whole -= back + 1;
        }
        if (whole == 0) break;
        noteText(span.data(), whole, font);
        scanned_ += whole;
    }
    return waiting();
}

GlyphFallback::LoadedFile* GlyphFallback::open(const FontFile& file) {
    for (const auto& loaded : loaded_) {
        if (loaded->file == file) return loaded.get();
    }
    auto loaded = std::make_unique<LoadedFile>();
    loaded->file = file;
    loaded->bytes = readFontFile(file.path);
    if (!loaded->bytes || !holdsFontFace(loaded->bytes->data, loaded->bytes->size, file.index)) return nullptr;
    loaded_.push_back(std::move(loaded));
    return loaded_.back().get();
}

bool GlyphFallback::takeWaiting(std::chrono::steady_clock::time_point deadline) {
    if (!files_) files_ = std::make_unique<FontFiles>();
    bool added = false;
    bool first = true;
    for (auto next = waiting_.begin(); next != waiting_.end(); next = waiting_.erase(next), first = false) {
        if (!first && std::chrono::steady_clock::now() >= deadline) break;
        const ImWchar c = *next;
        const std::vector<FontFile> candidates = files_->filesFor(c);
        bool found = false;
        for (const FontFile& candidate : candidates) {
            LoadedFile* file = open(candidate);
            if (!file) continue;
            file->glyphs.insert(c);
            found = true;
        }
        if (found) {
            lastSeen_[c] = ++clock_;
            added = true;
        } else {
            missing_.insert(c);
        }
    }
    while (lastSeen_.size() > kMaxGlyphs) dropOldest();
    return added;
}

void GlyphFallback::dropOldest() {
    const auto oldest = std::min_element(lastSeen_.begin(), lastSeen_.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& file : loaded_) file->glyphs.erase(oldest->first);
    lastSeen_.erase(oldest);
}

void GlyphFallback::addTo(ImFontAtlas& atlas, float sizePixels, float density) {
    const float column = std::round(sizePixels * kColumnShare);
    for (const auto& file : loaded_) {
        std::vector<ImWchar> narrow, wide;
        for (const ImWchar c : file->glyphs) (isWide(c) ? wide : narrow).push_back(c);
        appendRanges(file->narrowRanges, narrow);
        appendRanges(file->wideRanges, wide);
        for (const bool isWideSet : {false, true}) {
            const std::vector<ImWchar>& ranges = isWideSet ? file->wideRanges : file->narrowRanges;
            if (ranges.size() < 3) continue;
            ImFontConfig config;
            config.MergeMode = true;
            // Owned, or the atlas copies the whole file (20 MiB for the CJK collection) at
            // every build; then disowned, so that it never frees the mapped bytes.
            config.FontDataOwnedByAtlas = true;
            config.FontNo = file->file.index;
            config.RasterizerDensity = density;
            config.OversampleH = 1;
            config.OversampleV = 1;
            config.GlyphMinAdvanceX = config.GlyphMaxAdvanceX = column * (isWideSet ? 2 : 1);
            // Read only: the atlas never writes the bytes.
            atlas.AddFontFromMemoryTTF(const_cast<char*>(file->bytes->data), static_cast<int>(file->bytes->size),
                                       sizePixels, &config, ranges.data());
            atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        }
    }
}

size_t GlyphFallback::fileBytes() const {
    size_t bytes = 0;
    for (const auto& file : loaded_) bytes += file->bytes->size;
    return bytes;
}
