// A line of the history store as the full-history view shows it, byte for byte in
// place, so that a column of the shown text is a column of the line's bytes (matches
// and selections use the one for the other): a received line without its LF (and a CR
// right before it), each byte that is not part of well-formed UTF-8 as '?', each other
// control byte but the tab as a blank; a marker's or a sent line's text as it is.
#pragma once

#include <string>
#include <string_view>

#include "history/history_store.h"

std::string shownLineText(const history::HistoryStore& store, history::LineNumber line);
// Bytes without a line break as the view shows a received line's.
std::string shownBytes(std::string_view text);
// The bytes of a received line without its line break.
std::string_view lineWithoutBreak(std::string_view bytes);
// What a copy holds of bytes: NUL left out, each byte that is not part of well-formed
// UTF-8 as '?'.
std::string copyableText(std::string_view bytes);
