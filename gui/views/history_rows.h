// The full-history view's row counts kept in step with the store: a line's rows are
// counted once when it arrives (the newest again while it grows), the dropped lines are
// forgotten, and everything is counted anew only when the layout changes (the width,
// the font, the stamp column) or the store starts again.
#pragma once

#include <cstdint>
#include <functional>

#include "gui/views/row_index.h"
#include "history/history_store.h"

struct RowLayout {
    float width = 0;
    float fontSize = 0;
    bool timestamps = false;
    bool colours = false;
    bool crStartsLine = false;
    uint64_t fontBuild = 0;  // glyphs added to the font change the widths of the text that needed them
};

inline bool operator==(const RowLayout& a, const RowLayout& b) {
    return a.width == b.width && a.fontSize == b.fontSize && a.timestamps == b.timestamps && a.colours == b.colours &&
           a.crStartsLine == b.crStartsLine && a.fontBuild == b.fontBuild;
}

// The rows a line of the store takes in the layout.
using RowCounter = std::function<uint64_t(const history::HistoryStore& store, history::LineNumber line)>;

struct HistoryRows {
    RowIndex index;
    RowLayout layout;
    bool counted = false;     // the index holds the store's lines in this layout
    bool lastOpen = false;    // the last line counted had no line break yet
    uint64_t revision = 0;    // the store's revision when last in step
    uint64_t clears = 0;      // and its clears
    uint64_t countings = 0;   // times every line was counted anew
};

// Brings rows in step with lines; the number of lines that arrived since the last call
// (none when everything was counted anew).
uint64_t syncRows(HistoryRows& rows, const history::HistoryStore& store, const RowLayout& layout,
                  const RowCounter& count);
