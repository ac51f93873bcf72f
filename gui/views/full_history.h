// The full-history view's state between frames, one struct with its parts grouped: the
// rows counted, where the view stands, the selection, the find bar with its search and
// the filter, and the hex dump's rows. The window draws it (full_history_view.h).
#pragma once

#include <cstdint>
#include <string>

#include "gui/views/filter_rows.h"
#include "gui/views/find_bar.h"
#include "gui/views/history_rows.h"
#include "gui/views/line_styles.h"
#include "gui/views/text_selection.h"
#include "gui/views/view_filter.h"
#include "gui/views/view_position.h"
#include "gui/views/view_text.h"
#include "history/history_search.h"

struct FullHistory {
    bool on = false;  // "Full history": the panel shows the whole store

    // The text rows
    ViewTextOptions text;        // colours on, CR overwriting
    ViewTextOptions searchedAs{false, false};  // what the search was last told of the text
    LineStyles styles;
    HistoryRows rows;
    ViewPosition position;   // of the rows shown: all lines, or the filter's
    TextSelection selection;
    bool focused = false;    // the last press in the window was in the view: it takes the view's keys
    uint64_t rowsInSight = 1;  // as the last frame measured them

    // Find and filter
    FindBar find;
    history::HistorySearch search;
    FilterRows filterRows;
    uint64_t filterCountings = 0;  // rows.countings when the filter's rows were taken
    uint64_t filterSearch = 0;     // and search.restarts()
    ViewFilter filter;

    // The hex dump: rows of 16 bytes numbered by offset / 16
    UniformRows hexRows;
    ViewPosition hexPosition;
};

// Turns the view on or off; on, it starts at the end.
void setFullHistory(FullHistory& view, bool on);
// Ctrl+F: the find bar opens and the view turns on.
void openFind(FullHistory& view);
// The filter follows the bar's toggle; off, the view returns to where it was.
void applyFilterToggle(FullHistory& view);
// The search looks for what the view shows.
void syncSearchedText(FullHistory& view);
// The rows the view shows now.
const RowSpace& shownRows(const FullHistory& view);
// The line the view's top row shows; the store's end when none.
history::LineNumber topLine(const FullHistory& view, uint64_t rowsInSight);
// The hex rows of the store's received bytes: rows start at offsets that are multiples
// of 16, beginning with the first whole row kept.
void syncHexRows(UniformRows& rows, const history::HistoryStore& store);
// The hex dump's row `row` (its offset / 16), after its first byte's stamp when timestamps.
std::string hexRowText(const history::HistoryStore& store, uint64_t row, bool timestamps);
