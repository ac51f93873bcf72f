#include "gui/views/full_history.h"

#include <algorithm>

#include "gui/views/hex_dump.h"
#include "serial/link/arrival_time.h"

void setFullHistory(FullHistory& view, bool on) {
    view.on = on;
    follow(view.position);
    follow(view.hexPosition);
    if (!on) closeFindBar(view.find);
    applyFilterToggle(view);
}

void openFind(FullHistory& view) {
    if (!view.on) setFullHistory(view, true);
    openFindBar(view.find);
}

void applyFilterToggle(FullHistory& view) {
    setFilter(view.filter, view.position, view.find.onlyMatching);
}

void syncSearchedText(FullHistory& view) {
    if (view.searchedAs.colours == view.text.colours && view.searchedAs.crStartsLine == view.text.crStartsLine) return;
    view.searchedAs = view.text;
    if (!view.text.colours) {
        // Byte for byte in place: the bytes are what is shown.
        view.search.setShownText(nullptr);
        return;
    }
    const bool crStartsLine = view.text.crStartsLine;
    view.search.setShownText([crStartsLine](std::string_view bytes, std::string& shown) {
        ViewLine line;
        terminalLineText(bytes, crStartsLine, terminal::TextStyle(), line);
        shown = std::move(line.text);
    });
}

const RowSpace& shownRows(const FullHistory& view) {
    if (view.filter.on) return view.filterRows.index;
    return view.rows.index;
}

history::LineNumber topLine(const FullHistory& view, uint64_t rowsInSight) {
    const RowSpace& rows = shownRows(view);
    if (rows.totalRows() == 0) return view.rows.index.endEntry();
    const uint64_t entry = rows.placeOf(topRow(view.position, rows, rowsInSight)).entry;
    if (!view.filter.on) return entry;
    return view.filterRows.lines[static_cast<size_t>(entry - view.filterRows.index.firstEntry())];
}

void syncHexRows(UniformRows& rows, const history::HistoryStore& store) {
    const uint64_t first = (store.firstOffset() + kHexRowBytes - 1) / kHexRowBytes;
    const uint64_t end = (store.endOffset() + kHexRowBytes - 1) / kHexRowBytes;
    rows.set(first, end < first ? first : end);
}

std::string hexRowText(const history::HistoryStore& store, uint64_t row, bool timestamps) {
    const uint64_t offset = row * kHexRowBytes;
    std::string bytes;
    store.readReceived(offset, std::min(offset + kHexRowBytes, store.endOffset()), bytes);
    const std::string text = hexDumpRow(bytes.data(), bytes.size(), offset);
    if (!timestamps) return text;
    return serial::arrivalStamp(store.line(store.lineAtOffset(offset)).arrived) + text;
}
