/*
 * Turns a TextStyle into the concrete colours to draw with. drawColours first resolves both
 * colours to 0xRRGGBB, with the caller's defaults standing in for unset ones, then applies inverse
 * or the lift for dark text, then bold and dim. That order matters, since each step works on the
 * result of the one before. Nothing is kept between calls.
 */
#include "terminal/palette.h"

#include <algorithm>

namespace terminal {

namespace {

// The named colours, black and blue lifted so that they read on dark blue.
constexpr uint32_t kNamed[16] = {
    0x808080, 0xf05a5a, 0x4ec94e, 0xd7c23a, 0x6f9bff, 0xd070d0, 0x3cc8c8, 0xd0d0d0,
    0x9a9a9a, 0xff7070, 0x80ff80, 0xffff70, 0x9cbcff, 0xff90ff, 0x70ffff, 0xffffff,
};
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
// Below this luminance (of 255) a foreground is lifted.
constexpr int kMinLuminance = 128;

uint32_t rgb(int r, int g, int b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); }
int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xff); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xff); }
int blue(uint32_t c) { return static_cast<int>(c & 0xff); }
// The weights add up to 1000, so a grey has its own level as luminance and the result stays within
// 0 to 255.
int luminance(uint32_t c) { return (red(c) * 299 + green(c) * 587 + blue(c) * 114) / 1000; }

// a + (b - a) * part / 256, channel by channel.
uint32_t mix(uint32_t a, uint32_t b, int part) {
    auto channel = [&](int x, int y) { return x + (y - x) * part / 256; };
    return rgb(channel(red(a), red(b)), channel(green(a), green(b)), channel(blue(a), blue(b)));
}

uint32_t lifted(uint32_t colour) {
    const int light = luminance(colour);
    if (light >= kMinLuminance) return colour;
    // The share of white is what brings the luminance up to about the minimum. Black has 0, so
    // part is 128 * 256 / 255 = 128 and the result 0x7f7f7f. The divisor cannot be zero, as light
    // is below 128 here.
    return mix(colour, 0xffffff, (kMinLuminance - light) * 256 / (255 - light));
}

uint32_t resolve(Colour colour, uint32_t fallback, bool bright) {
    switch (colour.kind()) {
        case Colour::Indexed: {
            uint8_t index = static_cast<uint8_t>(colour.payload());
            // Bold moves the first eight entries to their bright twins, 1 to 9 for instance;
            // higher entries stay as they are.
            if (bright && index < 8) index = static_cast<uint8_t>(index + 8);
            return paletteColour(index);
        }
        case Colour::Rgb: return colour.payload();
        case Colour::Default: break;
    }
    return fallback;
}

}  // namespace

uint32_t paletteColour(uint8_t index) {
    if (index < 16) return kNamed[index];
    if (index < 232) {
        // Entry 208 is cube 192, with steps 5, 2 and 0, which gives 0xff8700.
        const int cube = index - 16;
        return rgb(kCubeLevels[cube / 36], kCubeLevels[(cube / 6) % 6], kCubeLevels[cube % 6]);
    }
    const int grey = 8 + (index - 232) * 10;
    return rgb(grey, grey, grey);
}

DrawColours drawColours(const TextStyle& style, uint32_t defaultText, uint32_t panelBackground) {
    const bool bold = (style.attributes & kBold) != 0;
    uint32_t fore = resolve(style.foreground, defaultText, bold);
    uint32_t back = resolve(style.background, panelBackground, false);
    DrawColours colours;
    colours.hasBackground = style.background.kind() != Colour::Default;
    if (style.attributes & kInverse) {
        std::swap(fore, back);
        // The swapped background has to be painted even when the style named none, or the text
        // would lose its contrast.
        colours.hasBackground = true;
    } else {
        fore = lifted(fore);
    }
    if (bold && style.foreground.kind() == Colour::Default) fore = mix(fore, 0xffffff, 96);
    // Dimming follows the lift, which would otherwise brighten a dimmed dark colour again.
    if (style.attributes & kDim) fore = mix(fore, back, 96);
    colours.foreground = fore;
    colours.background = back;
    colours.underline = (style.attributes & kUnderline) != 0;
    return colours;
}

}  // namespace terminal
