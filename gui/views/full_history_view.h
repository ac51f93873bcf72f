// The full-history view drawn in the history's child window: the find bar at its top
// when open, then only the rows in sight of the whole store (fixed row height, so its
// cost does not grow with the store), wrapped as the specified panel wraps, with a
// scrollbar over rows, the "N new lines ↓" button while scrolled away, selection and
// the highlights of matches; or, with "View as hex", the store as the hex dump.
#pragma once

#include "gui/views/full_history.h"
#include "history/history_store.h"

struct FullHistoryFrame {
    bool timestamps = false;
    bool hex = false;
};

// Inside the history's child window; store is the window's one record of what arrived.
// True while the search still counts, so that another frame is due.
bool drawFullHistory(FullHistory& view, const history::HistoryStore& store, const FullHistoryFrame& frame);
