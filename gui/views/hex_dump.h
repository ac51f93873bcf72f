// The hex view of the raw capture: rows of 16 bytes, for example
// "00000000  48 65 6c 6c 6f 00 01 ff 0a                        Hello....":
// the offset since the connect or the last Clear in (at least) 8 hex digits, two
// blanks, each byte in lower-case hex followed by a blank (blanks in place of the bytes
// a last row lacks), two blanks, and the bytes as printable ASCII with '.' for every
// other byte. Rows are functions of the span, so that a list clipper formats only the
// rows it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/raw_capture.h"

constexpr size_t kHexRowBytes = 16;
// The view shows the capture's newest 64 KiB: 4,096 rows.
constexpr size_t kHexViewBytes = 64 * 1024;

// One row of count bytes (1 to 16) whose first byte is at offset.
std::string hexDumpRow(const char* bytes, size_t count, uint64_t offset);

// Rows start at offsets that are multiples of 16, so that they stay put as bytes
// arrive; a span that starts inside a row (the newest 64 KiB of a longer capture)
// begins with the next whole row.
size_t hexRowCount(const serial::CaptureSpan& span);
// Row row of the span, after the arrival stamp of its first byte when timestamps.
std::string hexViewRow(const serial::CaptureSpan& span, size_t row, bool timestamps);
// Every row, each ended by a line feed: what "Copy history" copies in this view.
std::string hexViewText(const serial::CaptureSpan& span, bool timestamps);
