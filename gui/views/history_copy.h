// What Ctrl+C and "Copy history" copy from the full-history view: the selection, or the
// whole store when nothing is selected, as the view shows it (each byte that is not part
// of well-formed UTF-8 as '?', NUL left out), one line a line, with the arrival stamp
// before each line whose start is copied when timestamps are on. Markers are not device
// bytes: they are copied as the view shows them, between "── " and " ──".
#pragma once

#include <string>

#include "gui/views/history_lines.h"
#include "gui/views/text_selection.h"

std::string copiedText(const HistoryLines& lines, const TextSelection& selection, bool timestamps);
