// "Only matching lines": while on, the view shows the matching lines in a position of
// its own, following the end as new matches arrive; off, the full view returns to the
// position it had, which kept counting the lines that arrived meanwhile.
#pragma once

#include "gui/views/view_position.h"

struct ViewFilter {
    bool on = false;
    ViewPosition saved;      // the full view's, while the filter is on
};

// Turns the filter on or off; position is the view's current one, which becomes the
// filter's or the saved one's.
void setFilter(ViewFilter& filter, ViewPosition& position, bool on);
// Lines arrived while the filter is on: the saved position counts them.
void noteArrivedBehindFilter(ViewFilter& filter, uint64_t lines);
