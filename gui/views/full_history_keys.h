// The keys the full-history view takes, read from the frame's input: the moves
// (Ctrl+Home, Ctrl+End, Page Up, Page Down), Ctrl+A and Ctrl+C while the view has the
// keyboard, and Ctrl+F anywhere in the window.
#pragma once

#include "gui/views/full_history.h"
#include "history/history_store.h"

enum class ViewMove { None, Start, End, PageUp, PageDown };

// What the frame's keys ask of the view.
struct ViewKeys {
    bool selectAll = false;
    bool copy = false;
    ViewMove move = ViewMove::None;
};

// Ctrl+F, anywhere in the window.
bool findChordPressed();
// typing: a text field has the keyboard (the send field or the find bar's).
ViewKeys readViewKeys(bool viewFocused, bool typing);
