// A line of the history store as the full-history view shows it. With colours, received
// bytes go through the terminal's rules (terminal/terminal_text.h): styles, sequences
// removed, CR overwriting or starting a line, tabs at 8; without, byte for byte in place
// as shown_line.h has it, the escapes shown as the specified panel shows them. Either way
// a '\n' in the text is where the view starts a new row ("CR starts a line"), and find
// matches this text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/views/line_styles.h"
#include "history/history_store.h"
#include "terminal/terminal_text.h"

struct ViewTextOptions {
    bool colours = true;        // "Colours"
    bool crStartsLine = false;  // "CR starts a line"
};

struct ViewLine {
    std::string text;
    std::vector<terminal::StyleSpan> spans;  // with colours only; the default style before the first
};

// A received line's bytes without its line break as shown with colours, starting in start.
void terminalLineText(std::string_view bytes, bool crStartsLine, const terminal::TextStyle& start, ViewLine& out);
ViewLine viewLine(const history::HistoryStore& store, history::LineNumber line, const ViewTextOptions& options,
                  const LineStyles& styles);
// The text alone.
std::string viewLineText(const history::HistoryStore& store, history::LineNumber line, const ViewTextOptions& options);
