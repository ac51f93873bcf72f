// The palette reads on the history's dark blue, and the attributes change what they should.
#include <gtest/gtest.h>

#include <cmath>

#include "terminal/palette.h"

namespace {

using terminal::Colour;
using terminal::drawColours;
using terminal::TextStyle;

constexpr uint32_t kPanel = 0x1b2a44;  // the history's background as the window draws it
constexpr uint32_t kText = 0xffffff;

// Undoes the sRGB curve, taking a channel of 0 to 255 to linear light of 0 to 1. Near black the
// curve is a straight line, so the power is used above 0.03928.
double linear(uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t rgb) {
    return 0.2126 * linear((rgb >> 16) & 0xff) + 0.7152 * linear((rgb >> 8) & 0xff) + 0.0722 * linear(rgb & 0xff);
}

// The WCAG contrast ratio. The 0.05 keeps black from dividing by zero, and putting the lighter
// colour on top makes the order of the arguments irrelevant: 1 for equal colours, 21 for black and
// white.
double contrast(uint32_t a, uint32_t b) {
    const double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
    return x > y ? x / y : y / x;
}

TEST(Palette, EveryForegroundReadsOnThePanel) {
    for (int index = 0; index < 256; ++index) {
        TextStyle style;
        style.foreground = Colour::indexed(static_cast<uint8_t>(index));
        EXPECT_GE(contrast(drawColours(style, kText, kPanel).foreground, kPanel), 3.0) << "index " << index;
    }
    // Colours too close to the panel as sent. The last one is the panel's own colour, with a
    // contrast of 1, so drawColours has to change it.
    for (const uint32_t rgb : {0x000000u, 0x000080u, 0x202020u, 0x400000u, 0x1b2a44u}) {
        TextStyle style;
        style.foreground = Colour::rgb(rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff);
        EXPECT_GE(contrast(drawColours(style, kText, kPanel).foreground, kPanel), 3.0) << std::hex << rgb;
    }
}

TEST(Palette, BrightColoursAsSentAndBoldBrightens) {
    TextStyle style;
    style.foreground = Colour::rgb(0xff, 0x80, 0x00);
    EXPECT_EQ(drawColours(style, kText, kPanel).foreground, 0xff8000u);
    style.foreground = Colour::indexed(1);
    const uint32_t red = drawColours(style, kText, kPanel).foreground;
    // Bold lifts index 1 to its bright partner, 1 + 8 = 9.
    style.attributes = terminal::kBold;
    EXPECT_EQ(drawColours(style, kText, kPanel).foreground, terminal::paletteColour(9));
    EXPECT_NE(red, terminal::paletteColour(9));
    // This replaces bold, so dim is measured against the plain red.
    style.attributes = terminal::kDim;
    EXPECT_LT(luminance(drawColours(style, kText, kPanel).foreground), luminance(red));
}

TEST(Palette, InverseSwapsAndBackgroundsShow) {
    TextStyle style;
    EXPECT_FALSE(drawColours(style, kText, kPanel).hasBackground);
    style.background = Colour::indexed(4);
    EXPECT_TRUE(drawColours(style, kText, kPanel).hasBackground);
    // A fresh style, so that background 4 does not take part in the swap.
    style = TextStyle();
    style.attributes = terminal::kInverse | terminal::kUnderline;
    const terminal::DrawColours colours = drawColours(style, kText, kPanel);
    // The style names no background, yet the swapped text colour has to be painted behind the
    // letters.
    EXPECT_TRUE(colours.hasBackground);
    EXPECT_TRUE(colours.underline);
    EXPECT_EQ(colours.background, kText);
    EXPECT_EQ(colours.foreground, kPanel);
}

TEST(Palette, TheCubeAndTheGreys) {
    EXPECT_EQ(terminal::paletteColour(16), 0x000000u);
    // The cube is 16 + 36r + 6g + b with steps of 0 to 5, so full red is 16 + 180 = 196. The greys
    // from 232 are 8 + 10n, which ends at 238, 0xee.
    EXPECT_EQ(terminal::paletteColour(196), 0xff0000u);
    EXPECT_EQ(terminal::paletteColour(231), 0xffffffu);
    EXPECT_EQ(terminal::paletteColour(232), 0x080808u);
    EXPECT_EQ(terminal::paletteColour(255), 0xeeeeeeu);
}

}  // namespace
