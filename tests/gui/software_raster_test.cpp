// The CPU rasteriser against what a GL draws by its rules: pixel centres inside a triangle,
// edges shared by two triangles drawn once, clip rectangles, textures and blending; and
// rows drawn alone as a whole draw draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gui/drawing/software_coverage.h"
#include "gui/drawing/software_raster.h"
#include "gui/drawing/window_drawing.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kBlack = 0x000000;
constexpr ImU32 kHalfWhite = IM_COL32(255, 255, 255, 128);
// Half white over black, once and twice.
constexpr uint32_t kOnce = 0x808080;
constexpr uint32_t kTwice = 0xc0c0c0;

struct Canvas {
    Canvas(int width, int height, uint32_t colour = kBlack) : pixels(static_cast<size_t>(width) * height, colour) {
        canvas = {pixels.data(), width, height, width, 0, height};
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * canvas.width + x]; }
    CanvasBox all() const { return {0, 0, canvas.width, canvas.height}; }
    std::vector<uint32_t> pixels;
    SoftwareCanvas canvas;
};

ImDrawVert vertex(float x, float y, ImU32 colour = kHalfWhite, ImVec2 uv = ImVec2(0, 0)) {
    ImDrawVert made;
    made.pos = ImVec2(x, y);
    made.uv = uv;
    made.col = colour;
    return made;
}

void triangle(Canvas& on, const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c, const CanvasBox& box) {
    const ImDrawVert* const corners[3] = {&a, &b, &c};
    rasteriseTriangle(on.canvas, box, corners, SoftwareTexture());
}

// A white rectangle from (x0, y0) to (x1, y1) mapping the whole texture.
void texturedRectangle(Canvas& on, float x0, float y0, float x1, float y1, const SoftwareTexture& texture) {
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    const ImDrawVert corners[4] = {vertex(x0, y0, white, ImVec2(0, 0)), vertex(x1, y0, white, ImVec2(1, 0)),
                                   vertex(x1, y1, white, ImVec2(1, 1)), vertex(x0, y1, white, ImVec2(0, 1))};
    const ImDrawVert* const pointers[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
    rasteriseRectangle(on.canvas, on.all(), pointers, texture);
}

// Where the point lies against the line from a to b, in doubles.
double side(ImVec2 a, ImVec2 b, double x, double y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// A coordinate a GL's fixed point holds exactly: a multiple of 1/256.
float onGrid(std::mt19937& random, float from, float to) {
    return std::round(std::uniform_real_distribution<float>(from, to)(random) * 256) / 256;
}

TEST(SoftwareRaster, ARectangleCoversThePixelsWhoseCentresItHoldsAndBlendsByItsAlpha) {
    Canvas canvas(12, 10, 0x0000ff);
    // Left and top edges on pixel centres, which they keep; right and bottom ones, which they lose.
    const ImDrawVert corners[4] = {vertex(2.5f, 1.5f, IM_COL32(255, 0, 0, 128)), vertex(6.5f, 1.5f, IM_COL32(255, 0, 0, 128)),
                                   vertex(6.5f, 4.5f, IM_COL32(255, 0, 0, 128)), vertex(2.5f, 4.5f, IM_COL32(255, 0, 0, 128))};
    const ImDrawVert* const pointers[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
    ASSERT_TRUE(isPlainRectangle(pointers));
    rasteriseRectangle(canvas.canvas, canvas.all(), pointers, SoftwareTexture());
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
            // 255 * 128 / 255 of red, 255 * 127 / 255 of the blue under it.
            EXPECT_EQ(canvas.at(x, y), inside ? 0x80007fu : 0x0000ffu) << x << ", " << y;
        }
    }
}

TEST(SoftwareRaster, RandomTrianglesCoverThePixelCentresInsideThem) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Canvas canvas(40, 40);
        const ImVec2 p[3] = {{onGrid(random, -5, 45), onGrid(random, -5, 45)},
                             {onGrid(random, -5, 45), onGrid(random, -5, 45)},
                             {onGrid(random, -5, 45), onGrid(random, -5, 45)}};
        triangle(canvas, vertex(p[0].x, p[0].y), vertex(p[1].x, p[1].y), vertex(p[2].x, p[2].y), canvas.all());
        const double area = side(p[0], p[1], p[2].x, p[2].y);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const double cx = x + 0.5;
                const double cy = y + 0.5;
                const double sides[3] = {side(p[0], p[1], cx, cy), side(p[1], p[2], cx, cy), side(p[2], p[0], cx, cy)};
                // A centre on an edge belongs to one of the two triangles that share it: not asked here.
                if (area == 0 || sides[0] == 0 || sides[1] == 0 || sides[2] == 0) continue;
                const bool inside = (sides[0] > 0) == (area > 0) && (sides[1] > 0) == (area > 0) && (sides[2] > 0) == (area > 0);
                ASSERT_EQ(canvas.at(x, y), inside ? kOnce : kBlack) << "round " << round << " at " << x << ", " << y;
            }
        }
    }
}

// A convex polygon cut into a fan of triangles, its centres on pixel edges and centres alike.
TEST(SoftwareRaster, TrianglesSharingEdgesDrawEachPixelOnceAndLeaveNoGap) {
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        Canvas canvas(32, 32);
        const ImVec2 centre(onGrid(random, 12, 20), onGrid(random, 12, 20));
        const int corners = 3 + static_cast<int>(random() % 9);
        std::vector<ImVec2> ring;
        for (int at = 0; at < corners; ++at) {
            const double angle = 2 * kPi * at / corners;
            // Whole and half pixels, so that edges run through centres.
            const float radius = std::round(std::uniform_real_distribution<float>(6, 14)(random) * 2) / 2;
            ring.push_back(ImVec2(std::round((centre.x + radius * std::cos(angle)) * 2) / 2,
                                  std::round((centre.y + radius * std::sin(angle)) * 2) / 2));
        }
        for (int at = 0; at < corners; ++at) {
            const ImVec2 a = ring[at];
            const ImVec2 b = ring[(at + 1) % corners];
            triangle(canvas, vertex(centre.x, centre.y), vertex(a.x, a.y), vertex(b.x, b.y), canvas.all());
        }
        // Also a quad cut along its diagonal, both ways round.
        triangle(canvas, vertex(0.5f, 0.5f), vertex(4.5f, 0.5f), vertex(4.5f, 4.5f), canvas.all());
        triangle(canvas, vertex(0.5f, 0.5f), vertex(0.5f, 4.5f), vertex(4.5f, 4.5f), canvas.all());
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) ASSERT_NE(canvas.at(x, y), kTwice) << "round " << round << " at " << x << ", " << y;
        }
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) ASSERT_EQ(canvas.at(x, y), kOnce) << x << ", " << y;
        }
        // No gap: the centre's own pixel and its neighbours lie well inside.
        const int cx = static_cast<int>(centre.x);
        const int cy = static_cast<int>(centre.y);
        for (int y = cy - 2; y <= cy + 2; ++y) {
            for (int x = cx - 2; x <= cx + 2; ++x) ASSERT_EQ(canvas.at(x, y), kOnce) << "round " << round;
        }
    }
}

// One frame of draw data in a list of its own.
struct Frame {
    Frame() : list(ImGui::GetDrawListSharedData()) {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        data.Valid = true;
        data.DisplaySize = ImVec2(64, 48);
        data.FramebufferScale = ImVec2(1, 1);
    }
    ImDrawData& finish() {
        list._PopUnusedDrawCmd();
        data.CmdLists.push_back(&list);
        return data;
    }
    ImDrawList list;
    ImDrawData data;
};

class SoftwareRasterFrame : public testing::Test {
protected:
    SoftwareRasterFrame() {
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().Fonts->Build();
        ImGui::GetIO().DisplaySize = ImVec2(64, 48);
        ImGui::NewFrame();
    }
    ~SoftwareRasterFrame() override {
        ImGui::EndFrame();
        ImGui::DestroyContext();
    }
};

TEST_F(SoftwareRasterFrame, ACommandDrawsOnlyInsideItsClipRectangle) {
    Frame frame;
    frame.list.PushClipRect(ImVec2(10, 5), ImVec2(20.7f, 15));
    frame.list.AddRectFilled(ImVec2(0, 0), ImVec2(64, 48), IM_COL32(0, 255, 0, 255));
    frame.list.PopClipRect();
    Canvas canvas(64, 48);
    rasteriseDrawData(frame.finish(), canvas.canvas, SoftwareTexture());
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The GL's scissor box: the clip rectangle's corners truncated to whole pixels.
            const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
            ASSERT_EQ(canvas.at(x, y), inside ? 0x00ff00u : kBlack) << x << ", " << y;
        }
    }
}

TEST_F(SoftwareRasterFrame, RowsDrawnBandByBandAreThePixelsOfAWholeDraw) {
    std::mt19937 random(3);
    Frame frame;
    for (int shape = 0; shape < 60; ++shape) {
        const ImU32 colour = IM_COL32(random() % 256, random() % 256, random() % 256, random() % 256);
        const ImVec2 a(onGrid(random, -4, 68), onGrid(random, -4, 52));
        const ImVec2 b(onGrid(random, -4, 68), onGrid(random, -4, 52));
        switch (shape % 4) {
            case 0: frame.list.AddRectFilled(a, b, colour); break;
            case 1: frame.list.AddCircleFilled(a, 3 + static_cast<float>(random() % 9), colour); break;
            case 2: frame.list.AddLine(a, b, colour, 1 + static_cast<float>(random() % 3)); break;
            default: frame.list.AddText(a, colour, "band by band"); break;
        }
    }
    ImDrawData& data = frame.finish();
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const SoftwareTexture texture{atlas.TexPixelsAlpha8, atlas.TexWidth, atlas.TexHeight};
    Canvas whole(64, 48);
    rasteriseDrawData(data, whole.canvas, texture);
    EXPECT_NE(whole.pixels, Canvas(64, 48).pixels);
    // The glyphs' coverage kept, found again by the bands: the same pixels as worked out anew.
    CoverageCache coverage;
    SoftwareTexture keeping = texture;
    keeping.coverage = &coverage;
    Canvas banded(64, 48);
    for (int top = 0; top < 48; top += 7) {
        banded.canvas.limitTop = top;
        banded.canvas.limitBottom = top + 7;
        rasteriseDrawData(data, banded.canvas, keeping);
    }
    EXPECT_EQ(banded.pixels, whole.pixels);
}

TEST(SoftwareRaster, ATextureMappedOneToOneGivesEachPixelItsTexelsCoverage) {
    const unsigned char alpha[16] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 255};
    const SoftwareTexture texture{alpha, 4, 4};
    Canvas canvas(10, 8);
    texturedRectangle(canvas, 3, 2, 7, 6, texture);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t grey = alpha[y * 4 + x];
            EXPECT_EQ(canvas.at(3 + x, 2 + y), grey << 16 | grey << 8 | grey) << x << ", " << y;
        }
    }
    EXPECT_EQ(canvas.at(2, 2), kBlack);
    EXPECT_EQ(canvas.at(7, 5), kBlack);
}

TEST(SoftwareRaster, ATextureDrawnTwiceItsSizeIsFilteredAsTheGlFiltersIt) {
    // One opaque texel between clear ones, drawn over two pixels each: the pixel centres lie a
    // quarter of a texel from the texels' centres, three quarters of the nearer one.
    const unsigned char alpha[3] = {0, 255, 0};
    const SoftwareTexture texture{alpha, 3, 1};
    Canvas canvas(6, 2);
    texturedRectangle(canvas, 0, 0, 6, 2, texture);
    const unsigned expected[6] = {0, 64, 191, 191, 64, 0};
    for (int x = 0; x < 6; ++x) EXPECT_NEAR(static_cast<double>(canvas.at(x, 1) & 0xff), expected[x], 1) << x;
}

TEST(SoftwareRaster, ALineOfOnePixelCrossesEachColumnOrRowOnce) {
    struct Case {
        ImVec2 from;
        ImVec2 to;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {{1.0f, 2.5f}, {5.0f, 2.5f}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},     // its end's column left out
        {{5.0f, 2.5f}, {1.0f, 2.5f}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},     // either way round
        {{0.0f, 0.0f}, {4.0f, 4.0f}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},     // diagonal
        {{1.5f, 0.0f}, {2.5f, 4.0f}, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},     // steep: a pixel a row
    };
    for (const Case& line : cases) {
        Canvas canvas(8, 6);
        rasteriseLine(canvas.canvas, canvas.all(), line.from, line.to, IM_COL32(255, 0, 0, 255));
        std::vector<std::pair<int, int>> drawn;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (canvas.at(x, y) != kBlack) drawn.emplace_back(x, y);
            }
        }
        std::sort(drawn.begin(), drawn.end(), [](auto a, auto b) { return a.second < b.second || (a.second == b.second && a.first < b.first); });
        EXPECT_EQ(drawn, line.pixels) << line.from.x << ", " << line.from.y << " to " << line.to.x << ", " << line.to.y;
    }
}

// The plot's lines are drawn row band by row band, clipped to the plot, ending off it.
TEST(SoftwareRaster, LinesDrawnBandByBandInABoxAreTheWholeDrawsPixelsInThatBox) {
    std::mt19937 random(5);
    const CanvasBox box{6, 4, 58, 44};
    Canvas whole(64, 48);
    Canvas banded(64, 48);
    std::vector<std::pair<ImVec2, ImVec2>> lines;
    for (int line = 0; line < 80; ++line) {
        lines.emplace_back(ImVec2(onGrid(random, -20, 84), onGrid(random, -20, 68)),
                           ImVec2(onGrid(random, -20, 84), onGrid(random, -20, 68)));
    }
    const ImU32 colours[2] = {IM_COL32(255, 140, 26, 255), kHalfWhite};
    for (size_t at = 0; at < lines.size(); ++at) {
        rasteriseLine(whole.canvas, whole.all(), lines[at].first, lines[at].second, colours[at % 2]);
    }
    for (int top = 0; top < 48; top += 5) {
        banded.canvas.limitTop = top;
        banded.canvas.limitBottom = top + 5;
        for (size_t at = 0; at < lines.size(); ++at) {
            rasteriseLine(banded.canvas, box, lines[at].first, lines[at].second, colours[at % 2]);
        }
    }
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            ASSERT_EQ(banded.at(x, y), inside ? whole.at(x, y) : kBlack) << x << ", " << y;
        }
    }
}

TEST(SoftwareRaster, AShiftMovesTheBoxsRowsAndKeepsWhatItLeavesAndWhatIsDrawnAgain) {
    const std::vector<std::pair<int, int>> none;
    const std::vector<std::pair<int, int>> rowTwo{{2, 3}};
    for (const auto* redrawn : {&none, &rowTwo}) {
        for (const int rows : {1, -1}) {
            Canvas canvas(4, 7);
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 4; ++x) canvas.pixels[y * 4 + x] = static_cast<uint32_t>(y * 16 + x);
            }
            shiftCanvasUp(canvas.canvas, {1, 1, 3, 6}, rows, *redrawn);
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const bool inBox = x >= 1 && x < 3 && y >= 1 && y < 6;
                    const int from = y + rows;
                    // Row 3 moves up into row 2 and row 2 down into row 3 all the same.
                    const bool moved = inBox && from >= 1 && from < 6 && !(redrawn == &rowTwo && y == 2);
                    EXPECT_EQ(canvas.at(x, y), static_cast<uint32_t>((moved ? from : y) * 16 + x))
                        << rows << ": " << x << ", " << y;
                }
            }
        }
    }
}

TEST(DrawingPath, SoftwareGlOnSharedMemoryIsDrawnByTheSoftwarePainterUnlessAskedOtherwise) {
    struct Case {
        const char* setting;
        bool softwareGl;
        bool sharedMemory;
        DrawingPath expected;
    };
    const Case cases[] = {
        {nullptr, true, true, DrawingPath::software}, {nullptr, false, true, DrawingPath::gl},
        {nullptr, true, false, DrawingPath::gl},      {"gl", true, true, DrawingPath::gl},
        {"software", false, true, DrawingPath::software}, {"software", true, false, DrawingPath::gl},
        {"other", true, true, DrawingPath::software},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseDrawingPath(c.setting, c.softwareGl, c.sharedMemory), c.expected)
            << (c.setting ? c.setting : "unset") << " " << c.softwareGl << " " << c.sharedMemory;
    }
}

}  // namespace
