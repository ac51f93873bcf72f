// Where Dear ImGui's word wrap breaks a line of text at a width, as the specified panel
// wraps: the rows a line takes and the bytes of each. A row that would hold nothing
// still takes a character; the blanks at a break start no row; a '\n' ends a row.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string_view>
#include <vector>

struct RowBytes {
    size_t from = 0;
    size_t to = 0;
};

// The rows of text in font at size, wrapped at width; an empty
// text takes one row.
std::vector<RowBytes> wrapRows(const ImFont& font, float size, std::string_view text, float width);
uint64_t wrapRowCount(const ImFont& font, float size, std::string_view text, float width);
