/*
 * Formats a span of the store's received bytes as hex rows. A span holds offsets and the clear
 * count, not bytes, so hexViewRow checks it against the store on each call and reads the bytes
 * then. hexRowCount and hexViewRow both count rows from firstRowOffset, so they agree on which row
 * is row 0.
 */
#include "gui/views/hex_dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "serial/link/arrival_time.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Where the span's first whole row starts in the store.
uint64_t firstRowOffset(const HexSpan& span) {
    const uint64_t fromBase = span.first - span.base;
    // Rounds up to a multiple of 16 counted from base, not from 0: with base 100 and first 105, (5
    // + 15) / 16 * 16 is 16, so the row starts at 116.
    return span.base + (fromBase + kHexRowBytes - 1) / kHexRowBytes * kHexRowBytes;
}

}  // namespace

std::string hexDumpRow(const char* bytes, size_t count, uint64_t offset) {
    char offsetText[17];
    std::snprintf(offsetText, sizeof offsetText, "%08" PRIx64, offset);
    std::string row;
    row.reserve(80);
    row += offsetText;
    row += "  ";
    for (size_t i = 0; i < kHexRowBytes; ++i) {
        if (i < count) {
            // Unsigned, because a negative char would shift to a negative index into kHexDigits.
            const auto byte = static_cast<unsigned char>(bytes[i]);
            row += kHexDigits[byte >> 4];
            row += kHexDigits[byte & 0x0f];
            row += ' ';
        } else {
            row += "   ";
        }
    }
    row += "  ";
    for (size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        row += byte >= 0x20 && byte <= 0x7e ? static_cast<char>(byte) : '.';
    }
    return row;
}

HexSpan newestHexSpan(const history::HistoryStore& store, size_t count) {
    HexSpan span;
    span.base = store.connectOffset();
    span.end = store.endOffset();
    // The latest of the three limits wins; the comparison keeps the unsigned subtraction from
    // wrapping while end is below count.
    span.first = std::max({span.base, store.firstOffset(), span.end > count ? span.end - count : 0});
    span.clears = store.clears();
    return span;
}

size_t hexRowCount(const HexSpan& span) {
    const uint64_t first = firstRowOffset(span);
    if (first >= span.end) return 0;
    // Rounded up so that a short last row counts: from 48 to 100 is (52 + 15) / 16 = 4 rows, the
    // last with 4 bytes.
    return static_cast<size_t>((span.end - first + kHexRowBytes - 1) / kHexRowBytes);
}

std::string hexViewRow(const history::HistoryStore& store, const HexSpan& span, size_t row, bool timestamps) {
    const uint64_t offset = firstRowOffset(span) + row * kHexRowBytes;
    if (offset >= span.end || offset < store.firstOffset() || span.clears != store.clears()) return std::string();
    std::string bytes;
    store.readReceived(offset, std::min<uint64_t>(offset + kHexRowBytes, span.end), bytes);
    std::string text;
    if (timestamps) text = serial::arrivalStamp(store.line(store.lineAtOffset(offset)).arrived);
    return text + hexDumpRow(bytes.data(), bytes.size(), offset - span.base);
}

std::string hexViewText(const history::HistoryStore& store, const HexSpan& span, bool timestamps) {
    std::string text;
    const size_t rows = hexRowCount(span);
    for (size_t row = 0; row < rows; ++row) {
        const std::string shown = hexViewRow(store, span, row, timestamps);
        if (!shown.empty()) text += shown + "\n";
    }
    return text;
}
