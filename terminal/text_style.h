// The look of a run of text as SGR sequences set it: a foreground and a background
// (the default, one of 256 palette entries, or a true colour) and the attributes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace terminal {

// A colour as a sequence names it: kind in the top byte, the index or 0xRRGGBB below.
struct Colour {
    enum Kind : uint8_t { Default, Indexed, Rgb };
    uint32_t value = 0;

    static Colour indexed(uint8_t index) { return Colour{(uint32_t{Indexed} << 24) | index}; }
    static Colour rgb(uint8_t r, uint8_t g, uint8_t b) {
        return Colour{(uint32_t{Rgb} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b};
    }
    Kind kind() const { return static_cast<Kind>(value >> 24); }
    uint32_t payload() const { return value & 0xffffff; }
    bool operator==(Colour other) const { return value == other.value; }
    bool operator!=(Colour other) const { return value != other.value; }
};

enum Attribute : uint8_t {
    kBold = 1,
    kDim = 2,
    kUnderline = 4,
    kInverse = 8,
};

struct TextStyle {
    Colour foreground;
    Colour background;
    uint8_t attributes = 0;

    bool operator==(const TextStyle& other) const {
        return foreground == other.foreground && background == other.background && attributes == other.attributes;
    }
    bool operator!=(const TextStyle& other) const { return !(*this == other); }
};

// Applies the parameters of one SGR sequence (ESC [ ... m) to style; an empty list is 0.
// Unknown parameters are skipped; a 38 or 48 with too few or out-of-range numbers ends
// the sequence's effect there, as terminals do.
void applySgr(TextStyle& style, const uint16_t* params, size_t count);

}  // namespace terminal
