/*
 * Keeps one open row of cells, each holding a character and its style, and turns it into a
 * ShownLine when a line ends. feed passes each byte through the parser and acts on the answer:
 * text goes through the UTF-8 assembly to put, controls move the cursor or end the row, and
 * sequences change style_ or erase cells. cursor_ never passes the end of cells_, which is why put
 * needs only to overwrite or append. style_ outlives the row, so a colour carries on into the next
 * line.
 */
#include "terminal/terminal_text.h"

#include <algorithm>
#include <cstring>

namespace terminal {

namespace {

constexpr size_t kTabWidth = 8;

// The bytes a UTF-8 character with this lead byte takes; 0 when it starts none.
size_t expectedLength(unsigned char lead) {
    // C0 and C1 could only begin overlong forms, and F5 and above only values past U+10FFFF, so
    // they start no character.
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// Whether bytes begin a well-formed character: no overlong form, no surrogate, nothing
// above U+10FFFF.
bool startsUtf8(const char* bytes, size_t count) {
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    // Only the bytes present are checked, so a correct beginning passes before the character is
    // complete. The narrower second byte rules out the bad forms: ED A0 would be the surrogate
    // U+D800 and fails on 0xa0 > 0x9f.
    for (size_t i = 1; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        unsigned char low = 0x80, high = 0xbf;
        if (i == 1) {
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        }
        if (byte < low || byte > high) return false;
    }
    return true;
}

}  // namespace

TextStyle styleAt(const ShownLine& line, size_t at) {
    TextStyle style;
    for (const StyleSpan& span : line.spans) {
        // Spans ascend, so the last one starting at or before the byte decides. With spans at 2
        // and 5, byte 1 has the default style and byte 5 the second span's.
        if (span.from > at) break;
        style = span.style;
    }
    return style;
}

void TerminalText::reset() {
    parser_.reset();
    style_ = TextStyle();
    cells_.clear();
    cursor_ = 0;
    pendingLength_ = 0;
    afterCr_ = false;
}

void TerminalText::feed(std::string_view bytes, std::vector<ShownLine>& lines) {
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const Action action = parser_.feed(byte);
        // A sequence or a control in the middle of a character breaks it.
        if (action != Action::Text && pendingLength_ > 0) flushPending();
        switch (action) {
            case Action::None: break;
            case Action::Text: text(byte); break;
            case Action::Control: control(byte, lines); break;
            case Action::Sgr: applySgr(style_, parser_.params(), parser_.paramCount()); break;
            case Action::EraseLine: eraseLine(parser_.paramCount() > 0 ? parser_.params()[0] : 0); break;
            case Action::FullReset: style_ = TextStyle(); break;
        }
    }
}

void TerminalText::text(unsigned char byte) {
    afterCr_ = false;
    if (pendingLength_ > 0) {
        pending_[pendingLength_++] = static_cast<char>(byte);
        if (!startsUtf8(pending_, pendingLength_)) {
            // Broken: the lead is one '?', and the bytes after it are taken anew.
            const std::string rest(pending_ + 1, pendingLength_ - 1);
            pendingLength_ = 0;
            put("?", 1);
            for (const char c : rest) text(static_cast<unsigned char>(c));
        } else if (pendingLength_ == expectedLength(static_cast<unsigned char>(pending_[0]))) {
            put(pending_, pendingLength_);
            pendingLength_ = 0;
        }
        return;
    }
    if (byte < 0x80) {
        const char c = static_cast<char>(byte);
        put(&c, 1);
    } else if (expectedLength(byte) == 0) {
        put("?", 1);
    } else {
        pending_[0] = static_cast<char>(byte);
        pendingLength_ = 1;
    }
}

void TerminalText::flushPending() {
    for (size_t i = 0; i < pendingLength_; ++i) put("?", 1);
    pendingLength_ = 0;
}

void TerminalText::put(const char* bytes, size_t length) {
    Cell cell{};
    std::memcpy(cell.bytes, bytes, length);
    cell.length = static_cast<uint8_t>(length);
    cell.style = style_;
    if (cursor_ < cells_.size()) {
        cells_[cursor_] = cell;
    } else {
        cells_.push_back(cell);
    }
    ++cursor_;
}

void TerminalText::control(unsigned char byte, std::vector<ShownLine>& lines) {
    // The flag is read and cleared for each control, and text clears it too, so only an LF with
    // neither in between joins its CR. An escape sequence between the two leaves it set.
    const bool afterCr = afterCr_;
    afterCr_ = false;
    if (byte == '\n') {
        if (!afterCr) endLine(lines);
    } else if (byte == '\r') {
        if (options_.crStartsLine) {
            endLine(lines);
            afterCr_ = true;
        } else {
            // The cells stay, so the LF of a CR LF still ends the full row.
            cursor_ = 0;
        }
    } else if (byte == '\t') {
        const size_t stop = (cursor_ / kTabWidth + 1) * kTabWidth;
        // Blanks are added only past the row's end; text already there is stepped over unchanged.
        // After "abc" the stop is 8 and five blanks follow.
        while (cells_.size() < stop) {
            cursor_ = cells_.size();
            put(" ", 1);
        }
        cursor_ = stop;
    } else if (byte == '\b') {
        if (cursor_ > 0) --cursor_;
    } else if (byte != 0 && byte != 0x07) {
        put(" ", 1);
    }
}

void TerminalText::eraseLine(uint16_t mode) {
    if (mode == 0) {
        cells_.resize(std::min(cursor_, cells_.size()));
    } else if (mode == 1 || mode == 2) {
        // Mode 1 blanks up to and including the cursor's cell and keeps the row's length, so the
        // text to the right stays in its columns. Mode 2 blanks everything and then cuts at the
        // cursor: ten cells with the cursor at 4 leave four blanks. Other modes change nothing.
        const size_t end = mode == 1 ? std::min(cursor_ + 1, cells_.size()) : cells_.size();
        for (size_t i = 0; i < end; ++i) cells_[i] = Cell{{' '}, 1, TextStyle()};
        if (mode == 2) cells_.resize(std::min(cursor_, cells_.size()));
    }
}

ShownLine TerminalText::openLine() const {
    ShownLine line;
    line.text.reserve(cells_.size());
    TextStyle last;
    for (const Cell& cell : cells_) {
        // last begins as the default style, so a row that opens in it needs no span. Offsets count
        // bytes: after a two-byte character at 2, the next change is at 4.
        if (cell.style != last) {
            line.spans.push_back(StyleSpan{static_cast<uint32_t>(line.text.size()), cell.style});
            last = cell.style;
        }
        line.text.append(cell.bytes, cell.length);
    }
    return line;
}

void TerminalText::endLine(std::vector<ShownLine>& lines) {
    lines.push_back(openLine());
    cells_.clear();
    cursor_ = 0;
}

TextStyle styleAfter(std::string_view bytes, TextStyle start) {
    // Nothing before the first ESC can change the style, so plain text costs only this search. The
    // parser starts fresh, so bytes must not begin inside a sequence.
    size_t at = bytes.find('\x1b');
    if (at == std::string_view::npos) return start;
    EscapeParser parser;
    for (; at < bytes.size(); ++at) {
        const Action action = parser.feed(static_cast<unsigned char>(bytes[at]));
        if (action == Action::Sgr) applySgr(start, parser.params(), parser.paramCount());
        if (action == Action::FullReset) start = TextStyle();
    }
    return start;
}

}  // namespace terminal
