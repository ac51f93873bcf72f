// Shown lines written out for tests and the fuzz target: the text with each style change
// in braces where it takes effect ("{f1}red{}plain"), foreground f, background b (an index,
// or #rrggbb), B bold, D dim, U underline, I inverse.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/terminal_text.h"

namespace terminal {

inline std::string colourText(Colour colour) {
    char text[16];
    if (colour.kind() == Colour::Rgb) {
        std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour.payload()));
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(colour.payload()));
    }
    return text;
}

inline std::string styleText(const TextStyle& style) {
    std::string text;
    if (style.foreground.kind() != Colour::Default) text += "f" + colourText(style.foreground);
    if (style.background.kind() != Colour::Default) text += "b" + colourText(style.background);
    if (style.attributes & kBold) text += "B";
    if (style.attributes & kDim) text += "D";
    if (style.attributes & kUnderline) text += "U";
    if (style.attributes & kInverse) text += "I";
    return text;
}

inline std::string writtenOut(const ShownLine& line) {
    std::string out;
    size_t at = 0;
    for (const StyleSpan& span : line.spans) {
        out.append(line.text, at, span.from - at);
        out += "{" + styleText(span.style) + "}";
        at = span.from;
    }
    out.append(line.text, at, std::string::npos);
    return out;
}

// The lines bytes end, read in pieces cut at each of cuts, then the open line (when it
// holds anything) after a '|'.
inline std::vector<std::string> decodedInPieces(const std::string& bytes, const std::vector<size_t>& cuts,
                                                DecodeOptions options = DecodeOptions()) {
    TerminalText decoder(options);
    std::vector<ShownLine> lines;
    size_t from = 0;
    for (const size_t cut : cuts) {
        decoder.feed(std::string_view(bytes).substr(from, cut - from), lines);
        from = cut;
    }
    decoder.feed(std::string_view(bytes).substr(from), lines);
    std::vector<std::string> out;
    for (const ShownLine& line : lines) out.push_back(writtenOut(line));
    if (!decoder.openLineEmpty()) out.push_back("|" + writtenOut(decoder.openLine()));
    return out;
}

}  // namespace terminal
