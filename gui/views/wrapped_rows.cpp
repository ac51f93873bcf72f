/*
 * Splits the text at each '\n', wraps each piece at the width and hands the rows to a visitor.
 * wrapRows collects them and wrapRowCount only counts them, so both agree on the breaks.
 */
#include "gui/views/wrapped_rows.h"

namespace {

template <typename Visit>
void eachSegmentRow(const ImFont& font, float size, const char* begin, const char* at, const char* end, float width,
                    Visit& visit) {
    const float scale = size / font.FontSize;
    // The test comes at the end so that an empty piece still gets its one row, as between two '\n'
    // in succession.
    do {
        const char* rowEnd = font.CalcWordWrapPositionA(scale, at, end, width);
        // Should the wrap make no progress, one byte forward keeps the loop from running forever.
        if (rowEnd <= at && at < end) rowEnd = at + 1;
        // A row forced to one byte takes the whole character.
        while (rowEnd < end && (static_cast<unsigned char>(*rowEnd) & 0xc0) == 0x80) ++rowEnd;
        // Offsets count from the start of the whole text, not of the piece.
        visit(RowBytes{static_cast<size_t>(at - begin), static_cast<size_t>(rowEnd - begin)});
        at = rowEnd;
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
    } while (at < end);
}

// Each '\n' starts a row of its own, the '\n' in neither row.
template <typename Visit>
void eachRow(const ImFont& font, float size, std::string_view text, float width, Visit visit) {
    const char* begin = text.data();
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', from)) {
        eachSegmentRow(font, size, begin, begin + from, begin + at, width, visit);
        from = at + 1;
    }
    eachSegmentRow(font, size, begin, begin + from, begin + text.size(), width, visit);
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
