// The hex view of the history store's received bytes: rows of 16 bytes, for example
// "00000000  48 65 6c 6c 6f 00 01 ff 0a                        Hello....":
// the offset since the connect or the last Clear in (at least) 8 hex digits, two
// blanks, each byte in lower-case hex followed by a blank (blanks in place of the bytes
// a last row lacks), two blanks, and the bytes as printable ASCII with '.' for every
// other byte. Rows are functions of the store and a span of it, so that a list clipper
// formats only the rows it shows, straight from the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "history/history_store.h"

constexpr size_t kHexRowBytes = 16;
// The view shows the newest 64 KiB received since the connect: 4,096 rows.
constexpr size_t kHexViewBytes = 64 * 1024;

// Received bytes [first, end) of a store, in rows whose offsets count from base (the
// connect, or the clear): offset base shows as 0.
struct HexSpan {
    history::ByteOffset base = 0;
    history::ByteOffset first = 0;
    history::ByteOffset end = 0;
    uint64_t clears = 0;  // the store's clears() it was taken at
    bool empty() const { return first >= end; }
};

// The newest count bytes since the store's connectOffset().
HexSpan newestHexSpan(const history::HistoryStore& store, size_t count);

// One row of count bytes (1 to 16) whose first byte is at offset.
std::string hexDumpRow(const char* bytes, size_t count, uint64_t offset);

// Rows start at offsets that are multiples of 16, so that they stay put as bytes
// arrive; a span that starts inside a row (the newest 64 KiB of a longer capture)
// begins with the next whole row.
size_t hexRowCount(const HexSpan& span);
// Row row of the span, after the arrival stamp of the line that holds its first byte when
// timestamps; empty where the store no longer keeps the row's bytes.
std::string hexViewRow(const history::HistoryStore& store, const HexSpan& span, size_t row, bool timestamps);
// Every row, each ended by a line feed: what "Copy history" copies in this view.
std::string hexViewText(const history::HistoryStore& store, const HexSpan& span, bool timestamps);
