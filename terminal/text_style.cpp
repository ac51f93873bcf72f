/*
 * Applies SGR parameters to a TextStyle from left to right. applySgr walks the list and hands
 * single codes to applyOne, while 38 and 48 go to extendedColour, which reports how many
 * parameters the colour used so that the walk can step over them. Each code changes only its part
 * of the style, apart from 0, which clears it all.
 */
#include "terminal/text_style.h"

namespace terminal {

namespace {

// 38/48 ; 5 ; n or 38/48 ; 2 ; r ; g ; b from params[at], the 38 or 48 itself; the number
// of parameters used, 0 when the colour is malformed.
size_t extendedColour(const uint16_t* params, size_t count, size_t at, Colour& colour) {
    if (at + 1 >= count) return 0;
    if (params[at + 1] == 5) {
        // The range is checked before the cast, since 256 would otherwise wrap to entry 0.
        if (at + 2 >= count || params[at + 2] > 255) return 0;
        colour = Colour::indexed(static_cast<uint8_t>(params[at + 2]));
        return 3;
    }
    if (params[at + 1] == 2) {
        if (at + 4 >= count) return 0;
        for (size_t i = 2; i <= 4; ++i) {
            if (params[at + i] > 255) return 0;
        }
        colour = Colour::rgb(static_cast<uint8_t>(params[at + 2]), static_cast<uint8_t>(params[at + 3]),
                             static_cast<uint8_t>(params[at + 4]));
        return 5;
    }
    return 0;
}

void applyOne(TextStyle& style, uint16_t p) {
    if (p == 0) {
        style = TextStyle();
    } else if (p == 1) {
        style.attributes |= kBold;
    } else if (p == 2) {
        style.attributes |= kDim;
    } else if (p == 4) {
        style.attributes |= kUnderline;
    } else if (p == 7) {
        style.attributes |= kInverse;
    } else if (p == 22) {
        // Code 22 ends bold and dim together; neither has an end code of its own here.
        style.attributes &= static_cast<uint8_t>(~(kBold | kDim));
    } else if (p == 24) {
        style.attributes &= static_cast<uint8_t>(~kUnderline);
    } else if (p == 27) {
        style.attributes &= static_cast<uint8_t>(~kInverse);
    } else if (p >= 30 && p <= 37) {
        style.foreground = Colour::indexed(static_cast<uint8_t>(p - 30));
    } else if (p == 39) {
        style.foreground = Colour();
    } else if (p >= 40 && p <= 47) {
        style.background = Colour::indexed(static_cast<uint8_t>(p - 40));
    } else if (p == 49) {
        style.background = Colour();
    } else if (p >= 90 && p <= 97) {
        // The bright codes land on entries 8 to 15: 92 gives 10.
        style.foreground = Colour::indexed(static_cast<uint8_t>(p - 90 + 8));
    } else if (p >= 100 && p <= 107) {
        style.background = Colour::indexed(static_cast<uint8_t>(p - 100 + 8));
    }
}

}  // namespace

void applySgr(TextStyle& style, const uint16_t* params, size_t count) {
    if (count == 0) {
        style = TextStyle();
        return;
    }
    for (size_t at = 0; at < count;) {
        const uint16_t p = params[at];
        if (p == 38 || p == 48) {
            Colour colour;
            const size_t used = extendedColour(params, count, at, colour);
            // The numbers left over must not be read as codes: in 38;2;1;4 the 1 and 4 would turn
            // on bold and underline. What came before the 38 keeps its effect.
            if (used == 0) return;
            (p == 38 ? style.foreground : style.background) = colour;
            // In 1;38;5;208;4 the colour uses three parameters, so the walk goes on at the 4 and
            // underlines.
            at += used;
        } else {
            applyOne(style, p);
            ++at;
        }
    }
}

}  // namespace terminal
