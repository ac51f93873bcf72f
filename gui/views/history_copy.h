// What Ctrl+C and "Copy history" copy from the full-history view: the selection, or the
// whole store when nothing is selected, one line a line, each byte that is not part of
// well-formed UTF-8 as '?' and NUL left out, with the arrival stamp before each line
// whose start is copied when timestamps are on. Markers are not device bytes: they are
// copied as the program's own lines, "── connected to ... ──". A line copied whole is its
// bytes as received; of a line copied in part, the part of the text the view shows.
#pragma once

#include <string>

#include "gui/views/full_history.h"
#include "gui/views/text_selection.h"
#include "history/history_store.h"

std::string copiedText(const history::HistoryStore& store, const TextSelection& selection, bool timestamps,
                       const ViewTextOptions& text = ViewTextOptions{false, false});

// The hex dump of every received byte kept, a row a line, after the stamp of each row's
// first byte when timestamps are on.
std::string hexDumpText(const history::HistoryStore& store, bool timestamps);
// What the full-history view copies: the hex dump in the hex view, else copiedText.
std::string fullHistoryCopyText(const FullHistory& view, const history::HistoryStore& store, bool timestamps, bool hex);
