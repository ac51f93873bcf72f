// Glyphs the built-in font lacks, from the system's fonts (fonts-dejavu-core and
// fonts-noto-cjk): loaded once when received text needs them, wide ones two columns, a code
// point no font has left to the box, and the atlas bounded.
#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <string>
#include <thread>

#include "gui/host/font_files.h"
#include "gui/host/glyph_fallback.h"
#include "gui/widgets/layout_scale.h"

namespace {

// Plays the host's part by hand: text is noted, the worker builds an atlas, and the test puts it
// in use. The fallback is registered by pointer, so the destructor takes it back before the
// context and the member are gone.
class GlyphFallbackTest : public ::testing::Test {
protected:
    GlyphFallbackTest() {
        context = ImGui::CreateContext();
        useGlyphFallback(&glyphs);
        useLayoutScale(1.0f);
    }
    ~GlyphFallbackTest() override {
        useGlyphFallback(nullptr);
        ImGui::DestroyContext(context);
    }
    // Looked up anew on each call, because a loaded atlas replaces the one in use and a kept
    // reference would still mean the old font.
    ImFont& font() { return *ImGui::GetIO().Fonts->Fonts[0]; }
    // The font worker's atlas once it is ready; null when it found nothing new.
    ImFontAtlas* loaded() {
        while (glyphs.loading() && !glyphs.loaded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return glyphs.takeLoaded();
    }
    // Looks at text; then what waits is loaded until nothing waits, as the host does.
    bool load(const std::string& text) {
        glyphs.noteText(text.data(), text.size(), font());
        bool built = false;
        // One build can leave characters waiting for the next, so this goes on until there is
        // nothing to start. A build that found no new glyph gives no atlas and does not count as
        // built.
        while (glyphs.startLoading(1.0f)) {
            if (ImFontAtlas* atlas = loaded()) {
                useFontAtlas(atlas);
                built = true;
            }
        }
        return built;
    }
    // Received bytes arrive; the host then loads what waits.
    bool receive(const std::string& bytes) {
        store.appendReceived(bytes, history::Time{});
        // False has two causes: nothing new was waiting, or the fonts were searched and had no
        // glyph. Loading the empty text adds no characters; it only builds what the store's bytes
        // left waiting.
        return glyphs.noteArrived(store, font()) && load("");
    }

    ImGuiContext* context;
    GlyphFallback glyphs;
    history::HistoryStore store;
};

TEST_F(GlyphFallbackTest, LoadsWhatReceivedTextNeedsOnceAndWideCharactersTakeTwoColumns) {
    ASSERT_EQ(font().FindGlyphNoFallback(0x041f), nullptr) << "the built-in font has no Cyrillic";
    EXPECT_FALSE(receive("plain ASCII\n")) << "nothing to load";
    // "Привет" and a CJK character, cut across reads.
    EXPECT_FALSE(receive("\xd0")) << "a cut character waits for its rest";
    // Completes U+041F, whose first byte came in the read before, adds a whole second letter, and
    // ends with the first byte of a third.
    EXPECT_TRUE(receive("\x9f\xd1\x80\xd0"));
    EXPECT_NE(font().FindGlyphNoFallback(0x041f), nullptr);
    // Finishes the cut letter and the rest of the word, then ends after two of the three bytes of
    // U+4E2D.
    EXPECT_TRUE(receive("\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe4\xb8"));
    EXPECT_NE(font().FindGlyphNoFallback(0x0438), nullptr) << "the character cut across reads";
    EXPECT_TRUE(receive("\xad\n"));
    ASSERT_NE(font().FindGlyphNoFallback(0x4e2d), nullptr);
    const float column = font().GetCharAdvance('a');
    EXPECT_EQ(font().GetCharAdvance(0x041f), column);
    EXPECT_EQ(font().GetCharAdvance(0x4e2d), 2 * column);
    EXPECT_EQ(font().GetCharAdvance('a'), column) << "Latin keeps the built-in font";
    // Both characters were loaded above, so seeing them again starts no build.
    EXPECT_FALSE(receive("\xd0\x9f\xe4\xb8\xad again\n")) << "loaded once";
}

// The first search finds nothing and the second read must not repeat it, or such a character would
// cost a search each time it arrives.
TEST_F(GlyphFallbackTest, ACodePointNoFontHasIsTheBox) {
    EXPECT_FALSE(receive("\xcd\xb8\n")) << "U+0378 is assigned to nothing";
    EXPECT_EQ(font().FindGlyphNoFallback(0x0378), nullptr);
    EXPECT_EQ(font().FallbackChar, 0xfffd);
    EXPECT_FALSE(receive("\xcd\xb8\n")) << "looked for once";
}

TEST_F(GlyphFallbackTest, TheAtlasStaysBoundedDroppingTheGlyphsNotSeenForLongest) {
    // Writes the code points from one up to, but not including, another as three-byte UTF-8, which
    // fits U+0800 to U+FFFF. For example, 0x4e00 becomes e4 b8 80.
    const auto text = [](uint32_t from, uint32_t to) {
        std::string text;
        for (uint32_t c = from; c < to; ++c) {
            text += static_cast<char>(0xe0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            text += static_cast<char>(0x80 | (c & 0x3f));
        }
        return text;
    };
    // A hundred more than the atlas may hold, so the first hundred must be dropped.
    constexpr uint32_t kFirst = 0x4e00, kEnd = kFirst + GlyphFallback::kMaxGlyphs + 100;
    EXPECT_TRUE(load(text(kFirst, kEnd)));
    EXPECT_EQ(glyphs.glyphCount(), GlyphFallback::kMaxGlyphs);
    // The 512 leaves space for the built-in font's own glyphs, which the bound does not count.
    EXPECT_LE(font().Glyphs.Size, 512 + static_cast<int>(GlyphFallback::kMaxGlyphs)) << "the atlas too";
    const std::string newest = text(kEnd - 1, kEnd);
    glyphs.noteText(newest.data(), newest.size(), font());
    EXPECT_FALSE(glyphs.waiting()) << "the newest still loaded";
    EXPECT_NE(font().FindGlyphNoFallback(kEnd - 1), nullptr);

    // The oldest go for new ones; one of them seen again while the atlas without it is built
    // comes back in the next.
    const std::string more = text(kEnd, kEnd + 10);
    glyphs.noteText(more.data(), more.size(), font());
    ASSERT_TRUE(glyphs.startLoading(1.0f));
    // The first hundred are already gone, so this is the oldest glyph still loaded and among the
    // ten that make way for the ten new ones. It is noted only after the build has started, when
    // that atlas can no longer take it in.
    const std::string oldest = text(kFirst + 100, kFirst + 101);
    glyphs.noteText(oldest.data(), oldest.size(), font());
    EXPECT_TRUE(glyphs.waiting()) << "dropped for the atlas under way";
    ImFontAtlas* atlas = loaded();
    ASSERT_NE(atlas, nullptr);
    useFontAtlas(atlas);
    // The atlas just put in use was begun before the character was seen again, so it is missing
    // until the next build.
    EXPECT_EQ(font().FindGlyphNoFallback(kFirst + 100), nullptr);
    // No new text is needed: the character noted during the build is still waiting.
    EXPECT_TRUE(load(""));
    EXPECT_NE(font().FindGlyphNoFallback(kFirst + 100), nullptr);
    EXPECT_NE(font().FindGlyphNoFallback(kEnd + 9), nullptr);
    EXPECT_EQ(glyphs.glyphCount(), GlyphFallback::kMaxGlyphs);
}

TEST_F(GlyphFallbackTest, FramesGoOnWhileTheWorkerBuildsDrawingTheBoxUntilItIsDone) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // ImGui needs a display size and a time step before a frame can begin. The settings file is
    // switched off so that the test leaves none behind.
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60;
    const std::string line = "\xe4\xb8\xad\xe6\x96\x87";  // two CJK characters
    glyphs.noteText(line.data(), line.size(), font());
    ASSERT_TRUE(glyphs.startLoading(1.0f));
    EXPECT_FALSE(glyphs.startLoading(1.0f)) << "one build at a time";
    do {  // at least one frame, however quick the worker
        ImGui::NewFrame();
        ImGui::TextUnformatted(line.c_str());
        // Noted in each frame while the build runs; a character already being looked for must not
        // be queued a second time.
        glyphs.noteText(line.data(), line.size(), font());
        EXPECT_EQ(ImGui::GetFont()->FindGlyph(0x4e2d)->Codepoint, 0xfffd) << "the box meanwhile, never '?'";
        ImGui::EndFrame();
    } while (!glyphs.loaded());
    EXPECT_FALSE(glyphs.waiting()) << "what the worker looks for is not asked for again";
    ImFontAtlas* atlas = glyphs.takeLoaded();
    ASSERT_NE(atlas, nullptr);
    // Swapped between frames, since ImGui locks the atlas while a frame is being made.
    useFontAtlas(atlas);
    EXPECT_NE(font().FindGlyphNoFallback(0x4e2d), nullptr);
    EXPECT_NE(font().FindGlyphNoFallback(0x6587), nullptr);
    EXPECT_EQ(io.Fonts, atlas);
}

TEST_F(GlyphFallbackTest, ANewScaleWhileTheWorkerBuildsWaitsForItAndKeepsItsGlyphs) {
    const std::string line = "\xe4\xb8\xad";  // a CJK character
    glyphs.noteText(line.data(), line.size(), font());
    ASSERT_TRUE(glyphs.startLoading(1.0f));
    // The scale changes in the middle of a build. When this call returns the worker is done and
    // the font in use, at the new scale, already has the character, so there is no atlas left to
    // take.
    useLayoutScale(2.0f);
    EXPECT_FALSE(glyphs.loading());
    EXPECT_FALSE(glyphs.loaded()) << "its atlas, of the old scale, is never put in use";
    ASSERT_NE(font().FindGlyphNoFallback(0x4e2d), nullptr);
    EXPECT_EQ(font().GetCharAdvance(0x4e2d), 2 * font().GetCharAdvance('a'));
    useLayoutScale(1.0f);
}

// U+FF21 and U+FF61 lie in the same block, but the first is a fullwidth letter and the second a
// halfwidth mark, so the block alone does not decide. Cyrillic, Greek and box-drawing characters,
// which some East Asian fonts draw wide, stay at one column.
TEST(WideCharacters, EastAsianWideAndFullwidthOnly) {
    for (const uint32_t wide : {0x4e2du, 0x3042u, 0xac00u, 0xff21u, 0x3000u}) EXPECT_TRUE(isWide(wide)) << wide;
    for (const uint32_t narrow : {0x41u, 0x041fu, 0x03a9u, 0x2500u, 0xff61u}) EXPECT_FALSE(isWide(narrow)) << narrow;
}

}  // namespace

// Only what the atlas can read is handed to it: a Type 1 font that fontconfig offers for a
// code point would stop the program on the atlas's assertion.
TEST(FontFace, OnlyTrueTypeAndOpenTypeFacesThatAreThere) {
    // Builds a font collection: its tag and version, the number of faces, then one offset for each
    // face, with numbers stored high byte first. All faces share one offset. With two faces the
    // header takes 20 bytes, and zeros fill it up to the offset of 32, where the face begins.
    const auto collection = [](uint32_t faces, uint32_t offset, const std::string& face) {
        // The length is given because the text contains zero bytes, at which a plain literal would
        // end.
        std::string bytes("ttcf\0\1\0\0", 8);
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((faces >> shift) & 0xff);
        for (uint32_t i = 0; i < faces; ++i) {
            for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((offset >> shift) & 0xff);
        }
        bytes.resize(offset, '\0');
        return bytes + face + std::string(8, '\0');
    };
    const std::string trueType = std::string("\0\1\0\0", 4) + std::string(12, '\0');
    // The index counts from zero, so a single font has only face 0 and a collection of two ends at
    // face 1. The last case is cut to 40 bytes while its offset says 4000, so the offset has to be
    // checked against the size before the face is read.
    const struct {
        const char* what;
        std::string bytes;
        int index;
        bool holds;
    } cases[] = {
        {"TrueType", trueType, 0, true},
        {"OpenType with CFF outlines", "OTTO" + std::string(12, '\0'), 0, true},
        {"a second face of a single font", trueType, 1, false},
        {"a Type 1 font", "%!PS-AdobeFont-1.0: NimbusMonoPS", 0, false},
        {"a bitmap font", std::string("\1fcp", 4) + std::string(12, '\0'), 0, false},
        {"too short", std::string("\0\1\0", 3), 0, false},
        {"a collection's second face", collection(2, 32, std::string("\0\1\0\0", 4)), 1, true},
        {"past a collection's faces", collection(2, 32, std::string("\0\1\0\0", 4)), 2, false},
        {"a collection's face that is no font", collection(1, 32, "junk"), 0, false},
        {"a collection's offset past its end", collection(1, 4000, "").substr(0, 40), 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(holdsFontFace(c.bytes.data(), c.bytes.size(), c.index), c.holds) << c.what;
    }
}
