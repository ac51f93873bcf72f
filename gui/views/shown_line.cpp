/*
 * Turns stored lines into text for the screen and for the clipboard. Both walk the bytes one UTF-8
 * sequence at a time; the shown text keeps one byte for each byte of the line, while the copied
 * text may be shorter.
 */
#include "gui/views/shown_line.h"

#include "text/utf8_text.h"

std::string_view lineWithoutBreak(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
    // Tested on what the LF's removal left: "ab\r\n" becomes "ab". A CR at the very end goes
    // without an LF too.
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    return bytes;
}

std::string shownLineText(const history::HistoryStore& store, history::LineNumber line) {
    std::string scratch;
    const std::string_view bytes = store.lineView(line, scratch);
    if (store.line(line).kind != history::LineKind::Received) return std::string(bytes);
    return shownBytes(lineWithoutBreak(bytes));
}

std::string shownBytes(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text.data() + at, text.size() - at);
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        // Only this one byte is replaced and the next is tried afresh, so a broken sequence gives
        // one '?' for each byte that fits nowhere.
        if (length == 0) {
            shown += '?';
        } else if (length == 1 && (byte < 0x20 || byte == 0x7f) && byte != '\t') {
            shown += ' ';
        } else {
            shown.append(text, at, length);
            at += length;
            continue;
        }
        ++at;
    }
    return shown;
}

std::string copyableText(std::string_view bytes) {
    std::string copied;
    copied.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8SequenceLength(bytes.data() + at, bytes.size() - at);
        if (length == 0) {
            copied += '?';
            ++at;
        } else {
            // NUL counts as a sequence of one byte: it is left out but still stepped over.
            if (bytes[at] != '\0') copied.append(bytes, at, length);
            at += length;
        }
    }
    return copied;
}
