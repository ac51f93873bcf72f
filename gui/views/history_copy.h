// What Ctrl+C and "Copy history" copy from the full-history view: the selection, or the
// whole store when nothing is selected, one line a line, each byte that is not part of
// well-formed UTF-8 as '?' and NUL left out, with the arrival stamp before each line
// whose start is copied when timestamps are on. Markers are not device bytes: they are
// copied as the program's own lines, "── connected to ... ──", never stamped.
#pragma once

#include <string>

#include "gui/views/text_selection.h"
#include "history/history_store.h"

std::string copiedText(const history::HistoryStore& store, const TextSelection& selection, bool timestamps);
