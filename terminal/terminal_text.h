// Bytes as a terminal shows them, line by line: SGR sets the style of the text after it
// (lasting across lines), the other sequences are removed, LF ends a line (CR LF is one
// break), a lone CR returns to the start of the row so that what follows overwrites it
// (or, with crStartsLine, ends the line), ESC [ K erases to the row's end, BS steps back
// and a tab goes on to the next multiple of 8 columns. Each byte that is not part of
// well-formed UTF-8 is one '?'; NUL and BEL show nothing and other controls a blank.
// A shown line keeps its style only where it changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/escape_parser.h"
#include "terminal/text_style.h"

namespace terminal {

// The style from byte `from` of the shown text on, up to the next span.
struct StyleSpan {
    uint32_t from = 0;
    TextStyle style;
};

struct ShownLine {
    std::string text;              // UTF-8
    std::vector<StyleSpan> spans;  // ascending; none before the first means the default style
};

// The style at byte `at` of line's text.
TextStyle styleAt(const ShownLine& line, size_t at);

struct DecodeOptions {
    bool crStartsLine = false;
};

class TerminalText {
public:
    explicit TerminalText(DecodeOptions options = DecodeOptions()) : options_(options) {}

    // Clear and a connect: the default style, no sequence or line begun.
    void reset();
    // Begins with style (for a line that starts after others were shown).
    void setStyle(const TextStyle& style) { style_ = style; }
    const TextStyle& style() const { return style_; }

    // Takes bytes on; each line they end is appended to lines.
    void feed(std::string_view bytes, std::vector<ShownLine>& lines);
    // The line begun and not ended yet (a character cut short at its end left out).
    ShownLine openLine() const;
    bool openLineEmpty() const { return cells_.empty(); }

private:
    struct Cell {
        char bytes[4];
        uint8_t length;
        TextStyle style;
    };
    void text(unsigned char byte);
    void control(unsigned char byte, std::vector<ShownLine>& lines);
    void flushPending();
    void put(const char* bytes, size_t length);
    void eraseLine(uint16_t mode);
    void endLine(std::vector<ShownLine>& lines);

    DecodeOptions options_;
    EscapeParser parser_;
    TextStyle style_;
    std::vector<Cell> cells_;  // the open row, a character a cell
    size_t cursor_ = 0;
    char pending_[4] = {};     // a UTF-8 character begun
    size_t pendingLength_ = 0;
    bool afterCr_ = false;     // a CR ended the last line: an LF right after it ends none
};

// The style after bytes, starting from start, without the text: what a view needs to know
// of the lines above the ones it shows.
TextStyle styleAfter(std::string_view bytes, TextStyle start);

}  // namespace terminal
