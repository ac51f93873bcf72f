/*
 * Tracks which non-ASCII code points the text needs and moves them from waiting, to in work, to
 * loaded or missing. Noting text fills the waiting set; startLoading hands a batch to the worker
 * together with the font sources, and takeLoaded or finishLoading brings both back through apply.
 * A counter stamped on each loaded glyph when it is seen orders them by age, so the oldest make
 * room when the limit is passed.
 */
#include "gui/host/glyph_fallback.h"

#include <algorithm>
#include <utility>

#include "text/utf8_text.h"

namespace {

// Expects a valid sequence of 2 to 4 bytes and masks off the marker bits: E2 94 80 gives 0x2000 |
// 0x500 | 0 = 0x2500.
uint32_t decode(const unsigned char* bytes, size_t length) {
    if (length == 2) return ((bytes[0] & 0x1fu) << 6) | (bytes[1] & 0x3fu);
    if (length == 3) return ((bytes[0] & 0x0fu) << 12) | ((bytes[1] & 0x3fu) << 6) | (bytes[2] & 0x3fu);
    return ((bytes[0] & 0x07u) << 18) | ((bytes[1] & 0x3fu) << 12) | ((bytes[2] & 0x3fu) << 6) | (bytes[3] & 0x3fu);
}

}  // namespace

// The fullwidth range stops at 0xff60 because the halfwidth forms begin at 0xff61.
bool isWide(uint32_t c) {
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0x303e) || (c >= 0x3041 && c <= 0x33ff) ||
           (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xa000 && c <= 0xa4cf) ||
           (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) ||
           (c >= 0xff00 && c <= 0xff60) || (c >= 0xffe0 && c <= 0xffe6);
}

GlyphFallback::GlyphFallback() : sources_(std::make_unique<GlyphSources>()) {}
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
    // Nothing here empties missing_, so a code point that no font had is not looked up again.
    if (missing_.count(c) || inWork_.count(c)) return;
    // Dropped for the atlas being built: this one still has it, the next would not.
    if (font.FindGlyphNoFallback(c) && !dropped_.count(c)) return;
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
            // An invalid byte is skipped alone, so decoding picks up again at the next valid
            // sequence.
            ++at;
            continue;
        }
        noteCodePoint(decode(reinterpret_cast<const unsigned char*>(text + at), sequence), font);
        at += sequence;
    }
}

bool GlyphFallback::noteArrived(const history::HistoryStore& store, const ImFont& font) {
    // After a clear, or when the end lies before the scanned position, old offsets mean nothing
    // and scanning restarts.
    if (clears_ != store.clears() || scanned_ > store.endOffset()) {
        clears_ = store.clears();
        scanned_ = 0;
    }
    // Bytes the store no longer holds at its front are skipped.
    scanned_ = std::max(scanned_, store.firstOffset());
    while (scanned_ < store.endOffset()) {
        const std::string_view span = store.receivedSpan(scanned_, store.endOffset());
        if (span.empty()) break;
        size_t whole = span.size();
        if (scanned_ + span.size() == store.endOffset()) {
            // A character not complete yet is looked at once the rest of it arrives.
            size_t back = 0;
            while (back < 3 && back < whole && (static_cast<unsigned char>(span[whole - 1 - back]) & 0xc0) == 0x80) ++back;
            // The lead byte tells how long the last character should be. A tail of E2 94 has back
            // = 1 and need = 3, so both bytes are held back; min keeps the index inside a span
            // made up of continuation bytes.
            const unsigned char lead = static_cast<unsigned char>(span[whole - 1 - std::min(back, whole - 1)]);
            const size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
            if (lead >= 0xc0 && back + 1 < need) whole -= back + 1;
        }
        // Only an incomplete character is left; without this the loop would never advance.
        if (whole == 0) break;
        noteText(span.data(), whole, font);
        scanned_ += whole;
    }
    return waiting();
}

bool GlyphFallback::startLoading(float scale, std::function<void()> wake) {
    if (waiting_.empty() || worker_.busy()) return false;
    GlyphJob job;
    for (auto next = waiting_.begin(); next != waiting_.end() && job.lookUp.size() < kMaxGlyphs;
         next = waiting_.erase(next)) {
        job.lookUp.push_back(*next);
        inWork_.insert(*next);
    }
    // Room for all of them, should every one be found.
    const size_t total = lastSeen_.size() + job.lookUp.size();
    // With 8000 loaded and 500 to look up, the 308 oldest go. This comes before kept() so that the
    // job leaves them out.
    if (total > kMaxGlyphs) dropOldest(total - kMaxGlyphs);
    job.kept = kept();
    job.scale = scale;
    // sources_ stays null until apply puts it back.
    job.sources = std::move(sources_);
    return worker_.start(std::move(job), std::move(wake));
}

ImFontAtlas* GlyphFallback::takeLoaded() {
    std::unique_ptr<GlyphResult> result = worker_.take();
    return result ? apply(std::move(result)) : nullptr;
}

void GlyphFallback::finishLoading() {
    std::unique_ptr<GlyphResult> result = worker_.finish();
    if (!result) return;
    // The atlas is unwanted here, but apply has already recorded the glyphs found.
    if (ImFontAtlas* atlas = apply(std::move(result))) IM_DELETE(atlas);
}

ImFontAtlas* GlyphFallback::apply(std::unique_ptr<GlyphResult> result) {
    sources_ = std::move(result->sources);
    for (const ImWchar c : result->found) lastSeen_[c] = ++clock_;
    missing_.insert(result->missing.begin(), result->missing.end());
    inWork_.clear();
    // These were left out of the build that has just ended, so the set starts empty for the next
    // one.
    dropped_.clear();
    lastLoadTime_ = result->took;
    return result->atlas;
}

void GlyphFallback::dropOldest(size_t count) {
    std::vector<std::pair<uint64_t, ImWchar>> bySeen;
    bySeen.reserve(lastSeen_.size());
    for (const auto& [c, seen] : lastSeen_) bySeen.emplace_back(seen, c);
    count = std::min(count, bySeen.size());
    // Partitions rather than sorts: the count lowest stamps end up in front, in no particular
    // order, which is enough for erasing them.
    std::nth_element(bySeen.begin(), bySeen.begin() + static_cast<std::ptrdiff_t>(count), bySeen.end());
    for (size_t at = 0; at < count; ++at) {
        lastSeen_.erase(bySeen[at].second);
        dropped_.insert(bySeen[at].second);
    }
}

std::vector<ImWchar> GlyphFallback::kept() const {
    std::vector<ImWchar> glyphs;
    glyphs.reserve(lastSeen_.size());
    for (const auto& entry : lastSeen_) glyphs.push_back(entry.first);
    return glyphs;
}

void GlyphFallback::addTo(ImFontAtlas& atlas, float sizePixels, float density) {
    // Must come first: it returns sources_, used on the next line, and adds the finished build's
    // glyphs to kept().
    finishLoading();
    sources_->addTo(atlas, kept(), sizePixels, density);
}

size_t GlyphFallback::fileBytes() const { return sources_ ? sources_->fileBytes() : 0; }
