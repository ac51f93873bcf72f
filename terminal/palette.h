// The colours a style is drawn in on the history's dark blue: the 16 named colours chosen
// to read there, the 6x6x6 cube and the grey ramp of the 256, and true colours as sent,
// any foreground too dark to read lifted towards white.
#pragma once

#include <cstdint>

#include "terminal/text_style.h"

namespace terminal {

// 0xRRGGBB of palette entry index (0 to 255) as a foreground.
uint32_t paletteColour(uint8_t index);

struct DrawColours {
    uint32_t foreground = 0;  // 0xRRGGBB
    bool underline = false;
    bool hasBackground = false;
    uint32_t background = 0;  // 0xRRGGBB, when hasBackground
};

// How style is drawn over a text colour of defaultText and the panel's background.
DrawColours drawColours(const TextStyle& style, uint32_t defaultText, uint32_t panelBackground);

}  // namespace terminal
