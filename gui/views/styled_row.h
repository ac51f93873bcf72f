// Draws a row of a shown line in its styles: each run of one style in its colours, with
// its background and underline, through the palette that reads on the history's dark blue.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

#include "terminal/terminal_text.h"

struct RowFont {
    ImFont* font;
    float size;
    float rowHeight;
};

// Bytes [from, to) of text, styled by spans (none: all in the default style).
struct StyledRow {
    const std::string& text;
    const std::vector<terminal::StyleSpan>& spans;
    size_t from;
    size_t to;
};

// At at, the default style drawn in defaultColour.
void drawStyledRow(ImDrawList& drawList, const RowFont& font, ImVec2 at, const StyledRow& row, ImU32 defaultColour);
