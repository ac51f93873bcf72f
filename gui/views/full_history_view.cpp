#include "gui/views/full_history_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/views/find_bar_view.h"
#include "gui/views/full_history_keys.h"
#include "gui/views/history_copy.h"
#include "gui/views/hex_dump.h"
#include "gui/views/shown_line.h"
#include "gui/views/styled_row.h"
#include "gui/views/view_text.h"
#include "gui/views/wrapped_rows.h"
#include "gui/widgets/layout_scale.h"
#include "gui/widgets/item_observer.h"
#include "serial/link/arrival_time.h"

namespace {

constexpr int kWheelRows = 3;
const ImU32 kSelectionColour = IM_COL32(66, 150, 250, 110);
const ImU32 kMatchColour = IM_COL32(200, 160, 40, 110);
const ImU32 kCurrentMatchColour = IM_COL32(255, 140, 0, 230);
const ImU32 kMarkerColour = IM_COL32(140, 190, 255, 255);
const ImU32 kStampColour = IM_COL32(160, 160, 160, 255);

// What a frame measures once: where the rows go and how they are laid out.
struct Frame {
    const history::HistoryStore& store;
    ImFont* font;
    float fontSize;
    float rowHeight;
    ImRect area;          // the rows' rectangle, the stamp column included
    float textLeft;       // where a line's text starts
    float textWidth;      // the width it wraps at
    uint64_t rowsInSight;
    bool timestamps;
    ViewTextOptions text;
    const LineStyles& styles;
};

// A line as one frame draws it: its shown text with its styles and its wrapped rows.
struct LineRows {
    history::LineNumber line = 0;
    std::string text;
    std::vector<terminal::StyleSpan> spans;
    std::vector<RowBytes> rows;
};

const LineRows& lineRows(const Frame& frame, history::LineNumber line, LineRows& cache) {
    if (cache.rows.empty() || cache.line != line) {
        cache.line = line;
        ViewLine shown = viewLine(frame.store, line, frame.text, frame.styles);
        cache.text = std::move(shown.text);
        cache.spans = std::move(shown.spans);
        cache.rows = wrapRows(*frame.font, frame.fontSize, cache.text, frame.textWidth);
    }
    return cache;
}

// The widest glyph but the tab's, at the frame's size.
float widestAdvance(const Frame& frame) {
    float widest = frame.font->FallbackAdvanceX;
    for (int c = 0; c < frame.font->IndexAdvanceX.Size; ++c) {
        if (c != '\t') widest = std::max(widest, frame.font->IndexAdvanceX[c]);
    }
    return widest * frame.fontSize / frame.font->FontSize;
}

RowCounter rowCounter(const Frame& frame) {
    const float width = frame.textWidth;
    ImFont* font = frame.font;
    const float size = frame.fontSize;
    const ViewTextOptions text = frame.text;
    return [=, widest = -1.0f, scratch = std::string()](const history::HistoryStore& store,
                                                         history::LineNumber line) mutable -> uint64_t {
        if (widest < 0) widest = widestAdvance(frame);
        // Most lines are short: one that cannot reach the width, a byte a glyph at most, is one
        // row without measuring.
        const std::string_view bytes = store.lineView(line, scratch);
        const bool fits = static_cast<float>(bytes.size()) * widest <= width;
        const std::string_view shown = lineWithoutBreak(bytes);
        const bool breaks = text.crStartsLine && shown.find('\r') != std::string_view::npos;
        if (fits && !breaks && bytes.find('\t') == std::string_view::npos) return 1;
        // Printable ASCII is shown as it is: no copy to measure.
        const bool plain = std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
        if (plain && store.line(line).kind == history::LineKind::Received) return wrapRowCount(*font, size, shown, width);
        return wrapRowCount(*font, size, viewLineText(store, line, text), width);
    };
}

// The line an entry of the shown rows stands for.
history::LineNumber lineOfEntry(const FullHistory& view, uint64_t entry) {
    if (!view.filter.on) return entry;
    return view.filterRows.lines[static_cast<size_t>(entry - view.filterRows.index.firstEntry())];
}

float textX(const Frame& frame, const std::string& text, RowBytes row, size_t column) {
    const size_t to = std::min(std::max(column, row.from), row.to);
    return frame.textLeft + frame.font->CalcTextSizeA(frame.fontSize, FLT_MAX, 0, text.data() + row.from,
                                                      text.data() + to).x;
}

// The column of the row under x: before the character whose middle lies past x.
size_t columnAt(const Frame& frame, const std::string& text, RowBytes row, float x) {
    float at = frame.textLeft;
    const float scale = frame.fontSize / frame.font->FontSize;
    for (size_t column = row.from; column < row.to;) {
        unsigned int c = static_cast<unsigned char>(text[column]);
        const int length = c < 0x80 ? 1 : ImTextCharFromUtf8(&c, text.data() + column, text.data() + row.to);
        const float advance = frame.font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
        if (at + advance / 2 > x) return column;
        at += advance;
        column += static_cast<size_t>(length > 0 ? length : 1);
    }
    return row.to;
}

void highlight(const Frame& frame, float y, float from, float to, ImU32 colour) {
    if (to <= from) return;
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(from, y), ImVec2(to, y + frame.rowHeight), colour);
}

void drawMatches(const FullHistory& view, const Frame& frame, const LineRows& line, RowBytes row, float y) {
    if (!view.find.open || view.find.pattern[0] == '\0') return;
    std::vector<history::Match> matches;
    view.search.matchesIn(frame.store, line.line, matches);
    const auto current = view.search.current();
    for (size_t index = 0; index < matches.size(); ++index) {
        const history::Match& match = matches[index];
        if (match.end <= row.from || match.begin >= row.to) continue;
        const bool isCurrent = current && current->line == line.line && current->index == index;
        highlight(frame, y, textX(frame, line.text, row, match.begin), textX(frame, line.text, row, match.end),
                  isCurrent ? kCurrentMatchColour : kMatchColour);
    }
}

void drawSelection(const FullHistory& view, const Frame& frame, const LineRows& line, RowBytes row, bool lastRow,
                   float y) {
    const ColumnRange range = selectedColumns(view.selection, line.line, line.text.size());
    if (range.to <= range.from || range.to <= row.from || range.from > row.to) return;
    float to = textX(frame, line.text, row, static_cast<size_t>(range.to));
    if (lastRow && range.to > line.text.size()) to += frame.font->GetCharAdvance(' ') * frame.fontSize / frame.font->FontSize;
    highlight(frame, y, textX(frame, line.text, row, static_cast<size_t>(range.from)), to, kSelectionColour);
}

ImU32 lineColour(const history::HistoryStore& store, history::LineNumber line) {
    switch (store.line(line).kind) {
        case history::LineKind::Marker: return kMarkerColour;
        // What the program sent, dimmed: not what came.
        case history::LineKind::Sent: return ImGui::GetColorU32(ImGuiCol_TextDisabled);
        default: return ImGui::GetColorU32(ImGuiCol_Text);
    }
}

void drawTextRows(const FullHistory& view, const Frame& frame, uint64_t top) {
    const RowSpace& rows = shownRows(view);
    // Only whole rows: the child's own clipping then suffices, and no clip rectangle of
    // ours splits the frame's draw commands.
    const uint64_t end = std::min(rows.totalRows(), top + frame.rowsInSight);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    LineRows cache;
    // One search for the top row; the rows below follow line by line.
    RowPlace place = top < end ? rows.placeOf(top) : RowPlace();
    for (uint64_t row = top; row < end; ++row, ++place.rowInEntry) {
        const LineRows* found = &lineRows(frame, lineOfEntry(view, place.entry), cache);
        if (place.rowInEntry >= found->rows.size()) {
            place = RowPlace{place.entry + 1, 0};
            found = &lineRows(frame, lineOfEntry(view, place.entry), cache);
        }
        const LineRows& line = *found;
        if (place.rowInEntry >= line.rows.size()) continue;
        const RowBytes bytes = line.rows[static_cast<size_t>(place.rowInEntry)];
        const float y = frame.area.Min.y + static_cast<float>(row - top) * frame.rowHeight;
        drawSelection(view, frame, line, bytes, place.rowInEntry + 1 == line.rows.size(), y);
        drawMatches(view, frame, line, bytes, y);
        if (frame.timestamps && place.rowInEntry == 0) {
            const std::string stamp = serial::arrivalStamp(frame.store.line(line.line).arrived);
            drawList->AddText(frame.font, frame.fontSize, ImVec2(frame.area.Min.x, y), kStampColour, stamp.c_str());
        }
        const StyledRow styled{line.text, line.spans, bytes.from, bytes.to};
        drawStyledRow(*drawList, RowFont{frame.font, frame.fontSize, frame.rowHeight}, ImVec2(frame.textLeft, y), styled,
                      lineColour(frame.store, line.line));
    }
}

// The point of the text under the mouse, held inside the rows.
TextPoint pointUnderMouse(const FullHistory& view, const Frame& frame, uint64_t top) {
    const RowSpace& rows = shownRows(view);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const float dy = (mouse.y - frame.area.Min.y) / frame.rowHeight;
    int64_t row = static_cast<int64_t>(top) + static_cast<int64_t>(std::floor(dy));
    row = std::max<int64_t>(0, std::min<int64_t>(row, static_cast<int64_t>(rows.totalRows()) - 1));
    const RowPlace place = rows.placeOf(static_cast<uint64_t>(row));
    LineRows cache;
    const LineRows& line = lineRows(frame, lineOfEntry(view, place.entry), cache);
    const RowBytes bytes = line.rows[std::min<size_t>(static_cast<size_t>(place.rowInEntry), line.rows.size() - 1)];
    return TextPoint{line.line, columnAt(frame, line.text, bytes, mouse.x)};
}

void takeMouse(FullHistory& view, const Frame& frame, uint64_t top) {
    const RowSpace& rows = shownRows(view);
    ImGui::SetCursorScreenPos(frame.area.Min);
    // The new-lines button drawn over the rows takes the pointer from them.
    ImGui::SetNextItemAllowOverlap();
    ImGui::InvisibleButton("##FullHistoryRows", frame.area.GetSize(), ImGuiButtonFlags_MouseButtonLeft);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) view.focused = ImGui::IsItemHovered();
    if (rows.totalRows() == 0) return;
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        const TextPoint point = pointUnderMouse(view, frame, top);
        selectWord(view.selection, point.line, viewLineText(frame.store, point.line, view.text), point.column);
    } else if (ImGui::IsItemActivated()) {
        pressAt(view.selection, pointUnderMouse(view, frame, top), io.KeyShift);
    } else if (ImGui::IsItemActive() && view.selection.dragging) {
        // Dragged past the top or the bottom, the view scrolls along.
        if (io.MousePos.y < frame.area.Min.y) scrollBy(view.position, rows, -1, frame.rowsInSight);
        if (io.MousePos.y > frame.area.Max.y) scrollBy(view.position, rows, 1, frame.rowsInSight);
        dragTo(view.selection, pointUnderMouse(view, frame, topRow(view.position, rows, frame.rowsInSight)));
    }
    if (!ImGui::IsItemActive()) releaseDrag(view.selection);
}

void takeWheel(ViewPosition& position, const RowSpace& rows, uint64_t rowsInSight) {
    const float wheel = ImGui::GetIO().MouseWheel;
    if (wheel == 0 || !ImGui::IsWindowHovered()) return;
    scrollBy(position, rows, static_cast<int64_t>(-wheel * kWheelRows), rowsInSight);
}

void drawScrollbar(ViewPosition& position, const RowSpace& rows, const ImRect& bar, uint64_t rowsInSight) {
    const uint64_t total = rows.totalRows();
    if (total <= rowsInSight) return;
    ImS64 scroll = static_cast<ImS64>(topRow(position, rows, rowsInSight));
    const ImS64 before = scroll;
    ImGui::ScrollbarEx(bar, ImGui::GetID("##FullHistoryScroll"), ImGuiAxis_Y, &scroll,
                       static_cast<ImS64>(rowsInSight), static_cast<ImS64>(total), ImDrawFlags_RoundCornersNone);
    if (scroll != before) scrollTo(position, rows, scroll, rowsInSight);
}

void drawNewLinesButton(ViewPosition& position, const ImRect& area) {
    if (position.following || position.newLines == 0) return;
    const std::string label = newLinesLabel(position.newLines);
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    ImGui::SetCursorScreenPos(ImVec2(area.Max.x - size.x - padding.x * 3, area.Max.y - size.y - padding.y * 3));
    if (ImGui::SmallButton(label.c_str())) follow(position);
    noteItem();
}

void bringCurrentIntoView(FullHistory& view, const Frame& frame) {
    const auto current = view.search.current();
    if (!view.find.seekCurrent || !current) return;
    view.find.seekCurrent = false;
    std::vector<history::Match> matches;
    view.search.matchesIn(frame.store, current->line, matches);
    LineRows cache;
    const LineRows& line = lineRows(frame, current->line, cache);
    uint64_t rowInLine = 0;
    if (current->index < matches.size()) {
        while (rowInLine + 1 < line.rows.size() && line.rows[rowInLine + 1].from <= matches[current->index].begin) ++rowInLine;
    }
    const uint64_t entry = view.filter.on ? filterEntryOf(view.filterRows, current->line) : current->line;
    bringIntoView(view.position, shownRows(view), RowPlace{entry, rowInLine}, frame.rowsInSight);
}

// Where the rows go this frame, below the find bar.
Frame measure(const history::HistoryStore& store, bool timestamps, const FullHistory& view) {
    const ImVec2 from = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const float scrollbar = ImGui::GetStyle().ScrollbarSize;
    const ImRect area(from, ImVec2(from.x + std::max(1.0f, available.x - scrollbar), from.y + std::max(1.0f, available.y)));
    const float stamp = timestamps ? ImGui::CalcTextSize("00:00:00.000 ").x : 0.0f;
    // Rows as close as the specified panel's wrapped lines.
    const float rowHeight = ImGui::GetTextLineHeight();
    const uint64_t rows = static_cast<uint64_t>(std::max(1.0f, std::floor(area.GetHeight() / rowHeight)));
    return Frame{store, ImGui::GetFont(), ImGui::GetFontSize(), rowHeight, area, area.Min.x + stamp,
                 std::max(1.0f, area.GetWidth() - stamp), rows, timestamps, view.text, view.styles};
}

ImRect scrollbarBeside(const ImRect& area) {
    return ImRect(ImVec2(area.Max.x, area.Min.y), ImVec2(area.Max.x + ImGui::GetStyle().ScrollbarSize, area.Max.y));
}

void syncTextRows(FullHistory& view, const Frame& frame) {
    if (frame.text.colours) view.styles.sync(frame.store);
    const RowLayout layout{frame.textWidth,        frame.fontSize,           frame.timestamps,
                           frame.text.colours, frame.text.crStartsLine, fontBuilds()};
    const uint64_t arrived = syncRows(view.rows, frame.store, layout, rowCounter(frame));
    if (view.filter.on) {
        noteArrivedBehindFilter(view.filter, arrived);
    } else {
        noteArrived(view.position, arrived);
    }
    // Counted anew, or a search started over: the filter's lines are taken anew.
    if (view.filterCountings != view.rows.countings || view.filterSearch != view.search.restarts()) {
        restartFilterRows(view.filterRows);
        view.filterCountings = view.rows.countings;
        view.filterSearch = view.search.restarts();
    }
    const uint64_t matched = syncFilterRows(view.filterRows, view.search, view.rows, frame.store);
    if (view.filter.on) noteArrived(view.position, matched);
}

void moveByKeys(ViewPosition& position, const RowSpace& rows, ViewMove move, uint64_t rowsInSight) {
    switch (move) {
        case ViewMove::Start: toStart(position, rows, rowsInSight); break;
        case ViewMove::End: follow(position); break;
        case ViewMove::PageUp: pageUp(position, rows, rowsInSight); break;
        case ViewMove::PageDown: pageDown(position, rows, rowsInSight); break;
        case ViewMove::None: break;
    }
}

void drawTextView(FullHistory& view, const Frame& frame, ViewMove move) {
    syncTextRows(view, frame);
    const RowSpace& rows = shownRows(view);
    bringCurrentIntoView(view, frame);
    moveByKeys(view.position, rows, move, frame.rowsInSight);
    takeWheel(view.position, rows, frame.rowsInSight);
    takeMouse(view, frame, topRow(view.position, rows, frame.rowsInSight));
    // Clipped to their own area, apart from the scrollbar: the drawing then sees the rows
    // alone move as new lines come, and moves their pixels instead of drawing them again.
    ImGui::PushClipRect(frame.area.Min, frame.area.Max, true);
    drawTextRows(view, frame, topRow(view.position, rows, frame.rowsInSight));
    ImGui::PopClipRect();
    drawScrollbar(view.position, rows, scrollbarBeside(frame.area), frame.rowsInSight);
    drawNewLinesButton(view.position, frame.area);
}

void drawHexRows(const FullHistory& view, const Frame& frame, uint64_t top) {
    const uint64_t end = std::min(view.hexRows.totalRows(), top + frame.rowsInSight);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    for (uint64_t row = top; row < end; ++row) {
        const std::string text = hexRowText(frame.store, view.hexRows.placeOf(row).entry, frame.timestamps);
        const float y = frame.area.Min.y + static_cast<float>(row - top) * frame.rowHeight;
        drawList->AddText(frame.font, frame.fontSize, ImVec2(frame.area.Min.x, y), ImGui::GetColorU32(ImGuiCol_Text),
                          text.data(), text.data() + text.size());
    }
}

void drawHexView(FullHistory& view, const Frame& frame, ViewMove move) {
    const uint64_t before = view.hexRows.endEntry();
    syncHexRows(view.hexRows, frame.store);
    if (view.hexRows.endEntry() > before) noteArrived(view.hexPosition, view.hexRows.endEntry() - before);
    moveByKeys(view.hexPosition, view.hexRows, move, frame.rowsInSight);
    takeWheel(view.hexPosition, view.hexRows, frame.rowsInSight);
    ImGui::PushClipRect(frame.area.Min, frame.area.Max, true);
    drawHexRows(view, frame, topRow(view.hexPosition, view.hexRows, frame.rowsInSight));
    ImGui::PopClipRect();
    drawScrollbar(view.hexPosition, view.hexRows, scrollbarBeside(frame.area), frame.rowsInSight);
}

}  // namespace

bool drawFullHistory(FullHistory& view, const history::HistoryStore& store, const FullHistoryFrame& options) {
    syncSearchedText(view);
    const bool searching = drawFindBar(view, store);
    const ViewKeys keys = readViewKeys(view.focused, ImGui::GetIO().WantTextInput);
    if (keys.selectAll && !store.empty()) {
        const history::LineNumber last = store.endLine() - 1;
        selectAll(view.selection, TextPoint{store.firstLine(), 0}, TextPoint{last, viewLineText(store, last, view.text).size() + 1});
    }
    const Frame frame = measure(store, options.timestamps, view);
    view.rowsInSight = frame.rowsInSight;
    if (keys.copy) ImGui::SetClipboardText(fullHistoryCopyText(view, store, options.timestamps, options.hex).c_str());
    if (options.hex) {
        drawHexView(view, frame, keys.move);
    } else {
        drawTextView(view, frame, keys.move);
    }
    return searching;
}
