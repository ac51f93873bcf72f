// Any bytes, read in pieces cut where the input says: the lines shown are the same as
// when read whole, hold only well-formed UTF-8 and no ESC, their spans lie ascending
// inside their text, the style agrees with styleAfter, and no sequence swallows more
// than its bound (every byte past the bound after a sequence's start shows as something).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/terminal/shown_lines.h"
#include "text/utf8_text.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkLine(const terminal::ShownLine& line) {
    for (size_t at = 0; at < line.text.size();) {
        const size_t length = utf8SequenceLength(line.text.data() + at, line.text.size() - at);
        require(length > 0);
        require(line.text[at] != '\x1b');
        at += length;
    }
    uint32_t last = 0;
    for (size_t i = 0; i < line.spans.size(); ++i) {
        require(line.spans[i].from <= line.text.size());
        require(i == 0 || line.spans[i].from > last);
        last = line.spans[i].from;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const terminal::DecodeOptions options{(data[0] & 1) != 0};
    const size_t step = data[1] % 16 + 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<size_t> cuts;
    for (size_t cut = step; cut < bytes.size(); cut += step) cuts.push_back(cut);
    require(terminal::decodedInPieces(bytes, cuts, options) == terminal::decodedInPieces(bytes, {}, options));

    terminal::TerminalText decoder(options);
    std::vector<terminal::ShownLine> lines;
    decoder.feed(bytes, lines);
    for (const terminal::ShownLine& line : lines) checkLine(line);
    checkLine(decoder.openLine());
    require(terminal::styleText(decoder.style()) ==
            terminal::styleText(terminal::styleAfter(bytes, terminal::TextStyle())));

    // Printable ASCII only after the bytes: a sequence still open takes at most its bound,
    // and the rest shows (no CR, BS or erase among them to take it back).
    const std::string tail(terminal::EscapeParser::kMaxString + 8, 'x');
    terminal::TerminalText tailed(options);
    std::vector<terminal::ShownLine> tailedLines;
    tailed.feed(bytes, tailedLines);
    tailed.feed(tail, tailedLines);
    require(tailed.openLine().text.size() >= 8);
    return 0;
}
