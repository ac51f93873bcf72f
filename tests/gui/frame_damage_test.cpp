// The damage rules as cases, draw data in and rows out, and the clip rectangles that
// narrow a command to a box of pixels at any scale.
#include "gui/drawing/frame_damage.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/drawing/damage_clip.h"

namespace {

constexpr int kWidth = 320;
// Not a multiple of 16, so the last band is cut short: the rows expected at the bottom end at 200,
// not at 208.
constexpr int kHeight = 200;

// One list drawn by `draw` on a 320x200 display, clipped to `clip`.
class DrawnFrame {
public:
    // The list needs a clip rectangle and a texture before anything is drawn, and goes to the draw
    // data only when finished. The draw data keeps a pointer to list_, so list_ is declared first
    // and outlives it; a copy of this object would still point at the original's list.
    DrawnFrame(const std::function<void(ImDrawList&)>& draw, ImVec4 clip = ImVec4(0, 0, kWidth, kHeight))
        : list_(ImGui::GetDrawListSharedData()) {
        list_._ResetForNewFrame();
        list_.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
        list_.PushTextureID(ImGui::GetIO().Fonts->TexID);
        draw(list_);
        // No ImGui frame runs in these tests, so the display's size and scale are filled in by
        // hand.
        frame_.DisplaySize = ImVec2(kWidth, kHeight);
        frame_.FramebufferScale = ImVec2(1, 1);
        frame_.AddDrawList(&list_);
    }
    std::vector<uint64_t> hashes(uint64_t stamp = 0) const { return frameBands(frame_, stamp, nullptr).screen; }
    // Given the bands of the frame before, the result can also tell that rows have moved; without
    // them it only describes this frame.
    FrameBands bands(const FrameBands* before = nullptr, KnownCallbacks known = {}) const {
        return frameBands(frame_, 0, before, known);
    }

private:
    ImDrawList list_;
    ImDrawData frame_;
};

class FrameDamage : public testing::Test {
protected:
    FrameDamage() {
        ImGui::CreateContext();
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Called for its effect: asking for the pixels builds the font atlas. The pixels
        // themselves are not used.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~FrameDamage() override { ImGui::DestroyContext(); }
};

void box(ImDrawList& list, float top, float bottom, ImU32 colour = IM_COL32(200, 10, 10, 255)) {
    list.AddRectFilled(ImVec2(10, top), ImVec2(100, bottom), colour);
}

// Draws nothing; its presence in a list is what counts. It stands for a callback the damage rules
// know nothing about.
void callback(const ImDrawList*, const ImDrawCmd*) {}

// Two drawings under the same clip, and the rows that must be redrawn to get from the first to the
// second.
struct DamageCase {
    const char* name;
    std::function<void(ImDrawList&)> before;
    std::function<void(ImDrawList&)> after;
    ImVec4 clip;
    std::vector<RowSpan> rows;
};

// Spans end on multiples of 16 or at the display's bottom. A box at 40 to 50 crosses row 48 and so
// touches two bands, 32 to 64. A moved box damages both the rows it left and the rows it reached.
// In ClippedAway the changed box starts at 150, below the clip's end at 100, so nothing visible
// changes.
TEST_F(FrameDamage, EachChangeDamagesTheBandsItReaches) {
    const ImVec4 all(0, 0, kWidth, kHeight);
    const std::vector<DamageCase> cases = {
        {"NothingChanged", [](ImDrawList& l) { box(l, 40, 50); }, [](ImDrawList& l) { box(l, 40, 50); }, all, {}},
        {"AColourChanged", [](ImDrawList& l) { box(l, 40, 50); },
         [](ImDrawList& l) { box(l, 40, 50, IM_COL32(10, 200, 10, 255)); }, all, {{32, 64}}},
        {"MovedDown", [](ImDrawList& l) { box(l, 40, 50); }, [](ImDrawList& l) { box(l, 100, 110); }, all,
         {{32, 64}, {96, 112}}},
        {"AddedAtTheBottom", [](ImDrawList& l) { box(l, 40, 50); },
         [](ImDrawList& l) { box(l, 40, 50); box(l, 190, 200); }, all, {{176, 200}}},
        {"ClippedAway", [](ImDrawList& l) { box(l, 40, 50); box(l, 150, 160); },
         [](ImDrawList& l) { box(l, 40, 50); box(l, 150, 170, IM_COL32(1, 2, 3, 255)); }, ImVec4(0, 0, kWidth, 100),
         {}},
        {"ACallbackDrawsAnywhere", [](ImDrawList& l) { box(l, 40, 50); },
         [](ImDrawList& l) { box(l, 40, 50); l.AddCallback(callback, nullptr); }, all, {{0, 200}}},
    };
    for (const DamageCase& change : cases) {
        const DrawnFrame before(change.before, change.clip);
        const DrawnFrame after(change.after, change.clip);
        EXPECT_EQ(changedRows(before.hashes(), after.hashes(), kHeight), change.rows) << change.name;
    }
}

// The drawing is the same both times; only the stamp differs, which alone must invalidate every
// row. An empty list of hashes stands for having no earlier frame to compare with.
TEST_F(FrameDamage, AChangedStampOrSizeDamagesEverything) {
    const DrawnFrame frame([](ImDrawList& l) { box(l, 40, 50); });
    const std::vector<RowSpan> everything = {{0, kHeight}};
    EXPECT_EQ(changedRows(frame.hashes(1), frame.hashes(2), kHeight), everything);
    EXPECT_EQ(changedRows({}, frame.hashes(), kHeight), everything) << "the first frame";
}

// Rows of text as a scrolling view draws them: row n at 20 n - scrolled below the top,
// each of sixteen small rectangles of its own colour.
void textRows(ImDrawList& list, int rows, float scrolled) {
    // The colour depends on the row and the glyph but not on the scroll position, so a row keeps
    // its look when it moves and cannot be taken for another row.
    for (int row = 0; row < rows; ++row) {
        for (int glyph = 0; glyph < 16; ++glyph) {
            const float x = 10.0f + glyph * 8.0f;
            const float y = 20.0f * row - scrolled;
            list.AddRectFilled(ImVec2(x, y), ImVec2(x + 6, y + 12), IM_COL32(row * 20, glyph * 15, 100, 255));
        }
    }
}

// Scrolled by 20, row 0 leaves at the top and row 8 appears at 140 to 152, while the seven between
// only move up. So the shift is 20, and at most three bands may be drawn instead of the whole view
// of 160 rows.
TEST_F(FrameDamage, TextMovedUpByWholeRowsIsCopiedAndOnlyTheNewRowsDrawn) {
    const ImVec4 view(0, 0, kWidth, 160);
    const DrawnFrame before([](ImDrawList& l) { textRows(l, 8, 0); }, view);
    const DrawnFrame after([](ImDrawList& l) { textRows(l, 9, 20); }, view);
    const FrameBands first = before.bands();
    // The move is found here, by comparing with the first frame's bands, so they have to be passed
    // in.
    const FrameBands second = after.bands(&first);
    const FrameDamageResult damage = frameDamage(first, second);
    EXPECT_EQ(damage.shift, 20);
    ASSERT_FALSE(damage.rows.empty());
    EXPECT_GE(damage.rows.back().bottom, 160) << "the new row at the bottom is drawn";
    int drawn = 0;
    for (const RowSpan& span : damage.rows) drawn += span.bottom - span.top;
    EXPECT_LE(drawn, 3 * kDamageBandRows) << "the rows that only moved are not";
    EXPECT_EQ(frameDamage(second, after.bands(&second)).rows, std::vector<RowSpan>{}) << "and a still frame draws none";
}

void marked(const ImDrawList*, const ImDrawCmd*) {}
// Tells frameBands which callbacks keep to their clip rectangle; others count as drawing anywhere.
bool isMarked(ImDrawCallback callback) { return callback == marked; }

// A callback that paints only inside its clip rectangle, as the plot's lines do, stops the
// text's pixels from moving only where that rectangle reaches the text.
TEST_F(FrameDamage, ACallbackMarkedInItsClipKeepsTheTextBesideItCopied) {
    // The text starts at row 60, leaving space above it for a callback's rectangle.
    const ImVec4 view(0, 60, kWidth, kHeight);
    struct Case {
        const char* name;
        ImDrawCallback callback;
        ImVec4 clip;
        int shift;
    };
    // A rectangle ending at 50 misses the text and one ending at 80 overlaps its first rows, which
    // stops the copying. The unknown callback stops it wherever its rectangle lies.
    const Case cases[] = {
        {"MarkedAbove", marked, ImVec4(0, 0, kWidth, 50), 20},
        {"MarkedReachingTheText", marked, ImVec4(0, 0, kWidth, 80), 0},
        {"UnknownAbove", callback, ImVec4(0, 0, kWidth, 50), 0},
    };
    for (const Case& test : cases) {
        const auto draw = [&test, view](int rows, float scrolled) {
            return [&test, view, rows, scrolled](ImDrawList& l) {
                // Subtracting the view's top puts row 0 at 60. In the second frame row 7 is at 60
                // + 140 - 20 = 180, the only new one.
                textRows(l, rows, scrolled - view.y);
                // A callback records the clip rectangle in force when it is added, so its own is
                // pushed first. It replaces the view's rectangle instead of being cut to it, and
                // so can lie above the view.
                l.PushClipRect(ImVec2(test.clip.x, test.clip.y), ImVec2(test.clip.z, test.clip.w));
                l.AddCallback(test.callback, nullptr);
                l.PopClipRect();
            };
        };
        const DrawnFrame before(draw(7, 0), view);
        const DrawnFrame after(draw(8, 20), view);
        const KnownCallbacks known{nullptr, isMarked};
        const FrameBands first = before.bands(nullptr, known);
        const FrameDamageResult damage = frameDamage(first, after.bands(&first, known));
        EXPECT_EQ(damage.shift, test.shift) << test.name;
        int drawn = 0;
        for (const RowSpan& span : damage.rows) drawn += span.bottom - span.top;
        if (test.shift != 0) EXPECT_LE(drawn, 3 * kDamageBandRows) << test.name;
        else EXPECT_GE(drawn, kHeight - 60 - kDamageBandRows) << test.name << ": the text drawn whole";
    }
}

// Turns a box of pixels into a clip rectangle and back, and expects the very same box. At scale
// 1.25 pixel 37 lies at 29.6 units, so the way back has to round to the right pixel. Widths run
// from 1 to 300 and heights from 1 to 40, and y stops 40 short of the height to keep each box on
// the display.
TEST(DamageClip, TheRendererGetsBackEveryBoxAtEveryScale) {
    for (const float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f}) {
        const int height = static_cast<int>(720 * scale);
        for (int x = 0; x < 1000; x += 37) {
            for (int y = 0; y < height - 40; y += 29) {
                const PixelBox wanted{x, y, 1 + x % 300, 1 + y % 40};
                const ImVec2 scales(scale, scale);
                EXPECT_EQ(scissorOf(clipFor(wanted, ImVec2(0, 0), scales, height), ImVec2(0, 0), scales, height), wanted)
                    << "scale " << scale << " x " << x << " y " << y;
            }
        }
    }
}

}  // namespace
