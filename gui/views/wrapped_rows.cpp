#include "gui/views/wrapped_rows.h"

namespace {

template <typename Visit>
void eachRow(const ImFont& font, float size, std::string_view text, float width, Visit visit) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const float scale = size / font.FontSize;
    const char* at = begin;
    do {
        const char* rowEnd = font.CalcWordWrapPositionA(scale, at, end, width);
        if (rowEnd <= at && at < end) rowEnd = at + 1;
        // A row forced to one byte takes the whole character.
        while (rowEnd < end && (static_cast<unsigned char>(*rowEnd) & 0xc0) == 0x80) ++rowEnd;
        visit(RowBytes{static_cast<size_t>(at - begin), static_cast<size_t>(rowEnd - begin)});
        at = rowEnd;
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
    } while (at < end);
}

}  // namespace

std::vector<RowBytes> wrapRows(const ImFont& font, float size, std::string_view text, float width) {
    std::vector<RowBytes> rows;
    eachRow(font, size, text, width, [&rows](RowBytes row) { rows.push_back(row); });
    return rows;
}

uint64_t wrapRowCount(const ImFont& font, float size, std::string_view text, float width) {
    uint64_t count = 0;
    eachRow(font, size, text, width, [&count](RowBytes) { ++count; });
    return count;
}
