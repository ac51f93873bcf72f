#include "gui/views/view_text.h"

#include "gui/views/shown_line.h"

namespace {

// Rows after the first begin in the style the row before them ended in: say so where it
// differs from the default the row's own spans start from.
void appendRow(ViewLine& out, const terminal::ShownLine& row, bool first) {
    const uint32_t base = static_cast<uint32_t>(out.text.size());
    if (!first) {
        out.text += '\n';
        const bool styledBefore = !out.spans.empty() && out.spans.back().style != terminal::TextStyle();
        if (styledBefore && (row.spans.empty() || row.spans.front().from > 0)) {
            out.spans.push_back(terminal::StyleSpan{base + 1, terminal::TextStyle()});
        }
    }
    const uint32_t shift = static_cast<uint32_t>(out.text.size());
    for (const terminal::StyleSpan& span : row.spans) out.spans.push_back({span.from + shift, span.style});
    out.text += row.text;
}

}  // namespace

void terminalLineText(std::string_view bytes, bool crStartsLine, const terminal::TextStyle& start, ViewLine& out) {
    terminal::TerminalText decoder(terminal::DecodeOptions{crStartsLine});
    decoder.setStyle(start);
    std::vector<terminal::ShownLine> rows;
    decoder.feed(bytes, rows);
    if (rows.empty() || !decoder.openLineEmpty()) rows.push_back(decoder.openLine());
    out.text.clear();
    out.spans.clear();
    for (size_t i = 0; i < rows.size(); ++i) appendRow(out, rows[i], i == 0);
}

ViewLine viewLine(const history::HistoryStore& store, history::LineNumber line, const ViewTextOptions& options,
                  const LineStyles& styles) {
    ViewLine shown;
    if (options.colours && store.kindOf(line) == history::LineKind::Received) {
        std::string scratch;
        terminalLineText(lineWithoutBreak(store.lineView(line, scratch)), options.crStartsLine, styles.at(line),
                         shown);
    } else {
        shown.text = viewLineText(store, line, options);
    }
    return shown;
}

std::string viewLineText(const history::HistoryStore& store, history::LineNumber line, const ViewTextOptions& options) {
    std::string scratch;
    const bool received = store.kindOf(line) == history::LineKind::Received;
    if (options.colours && received) {
        ViewLine shown;
        terminalLineText(lineWithoutBreak(store.lineView(line, scratch)), options.crStartsLine, terminal::TextStyle(),
                         shown);
        return std::move(shown.text);
    }
    std::string text = shownLineText(store, line);
    if (!received) return text;
    // Byte for byte in place: ESC as the specified panel draws it, and with "CR starts a
    // line" each CR left inside the line a break.
    const std::string_view bytes = lineWithoutBreak(store.lineView(line, scratch));
    for (size_t at = bytes.find('\x1b'); at != std::string_view::npos; at = bytes.find('\x1b', at + 1)) text[at] = '?';
    if (!options.crStartsLine) return text;
    for (size_t at = bytes.find('\r'); at != std::string_view::npos; at = bytes.find('\r', at + 1)) text[at] = '\n';
    return text;
}
