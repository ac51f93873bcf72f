// The find bar at the top of the full-history view: the field, the case and regular
// expression toggles, "Only matching lines", and what the bar says. It runs the search a
// few milliseconds a frame, so that no frame waits long for it.
#pragma once

#include "gui/views/full_history.h"
#include "history/history_store.h"

// Draws the bar when open and runs the search; true while the search still counts.
bool drawFindBar(FullHistory& view, const history::HistoryStore& store);
