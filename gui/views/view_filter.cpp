/*
 * Swaps the view's position with a saved one; an early return on an unchanged state keeps that
 * saved position from being overwritten.
 */
#include "gui/views/view_filter.h"

void setFilter(ViewFilter& filter, ViewPosition& position, bool on) {
    if (on == filter.on) return;
    filter.on = on;
    if (on) {
        filter.saved = position;
        position = ViewPosition();
    } else {
        position = filter.saved;
    }
}

void noteArrivedBehindFilter(ViewFilter& filter, uint64_t lines) {
    if (filter.on) noteArrived(filter.saved, lines);
}
