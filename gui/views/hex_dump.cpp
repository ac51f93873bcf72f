#include "gui/views/hex_dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The offset of the span's first whole row.
uint64_t firstRowOffset(const serial::CaptureSpan& span) {
    return (span.firstOffset + kHexRowBytes - 1) / kHexRowBytes * kHexRowBytes;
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

size_t hexRowCount(const serial::CaptureSpan& span) {
    const uint64_t first = firstRowOffset(span);
    if (first >= span.endOffset()) return 0;
    return static_cast<size_t>((span.endOffset() - first + kHexRowBytes - 1) / kHexRowBytes);
}

std::string hexViewRow(const serial::CaptureSpan& span, size_t row, bool timestamps) {
    const uint64_t offset = firstRowOffset(span) + row * kHexRowBytes;
    if (offset >= span.endOffset()) return std::string();
    const size_t index = static_cast<size_t>(offset - span.firstOffset);
    const size_t count = std::min(kHexRowBytes, span.bytes.size() - index);
    std::string text = timestamps ? serial::arrivalStamp(span.arrivalOf(offset)) : std::string();
    return text + hexDumpRow(span.bytes.data() + index, count, offset);
}

std::string hexViewText(const serial::CaptureSpan& span, bool timestamps) {
    std::string text;
    const size_t rows = hexRowCount(span);
    for (size_t row = 0; row < rows; ++row) text += hexViewRow(span, row, timestamps) + "\n";
    return text;
}
