// The hex view's rows, from spans of the history store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/views/hex_dump.h"
#include "history/history_store.h"
#include "time_zone.h"

namespace {

using namespace std::chrono;
using namespace std::string_literals;
using history::HistoryStore;
using history::Time;

// Counted from the epoch, so in UTC ms(1000) prints as 00:00:01.000.
Time ms(int64_t millis) { return Time{} + milliseconds(millis); }

// The bytes are a std::string so that a case can hold a NUL, given the s suffix on its literal.
// The rows are written without their line feeds, and the name becomes the test's suffix.
struct RowsCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
};

class HexRows : public testing::TestWithParam<RowsCase> {};

TEST_P(HexRows, ShowOffsetHexAndAscii) {
    HistoryStore store;
    store.appendReceived(GetParam().bytes, ms(0));
    const HexSpan span = newestHexSpan(store, kHexViewBytes);
    std::string expected;
    for (const std::string& row : GetParam().rows) expected += row + "\n";
    // The count is checked apart from the text; for no bytes it is 0 and the expected text is
    // empty.
    ASSERT_EQ(hexRowCount(span), GetParam().rows.size());
    EXPECT_EQ(hexViewText(store, span, false), expected);
}

// PrintableEdges holds both ends of the printable range: 0x20 and 0x7e show as themselves, while
// 0x1f, 0x7f, 0x80 and 0xfe show as dots. Its literal is split after \xfe because a hex escape
// would otherwise take in the digits that follow.
INSTANTIATE_TEST_SUITE_P(Gui, HexRows, testing::Values(
    RowsCase{"Empty", "", {}},
    RowsCase{"PartialRowWithNul", "Hello\0\x01\xff\n"s,
             {"00000000  48 65 6c 6c 6f 00 01 ff 0a                        Hello...."}},
    RowsCase{"OneByte", "\x7f", {"00000000  7f                                                ."}},
    RowsCase{"PrintableEdges", " ~\x7f\x80\x1f\xfe" "0123456789",
             {"00000000  20 7e 7f 80 1f fe 30 31 32 33 34 35 36 37 38 39    ~....0123456789"}},
    RowsCase{"WholeRowThenPartial", "ABCDEFGHIJKLMNOPqr",
             {"00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50   ABCDEFGHIJKLMNOP",
              "00000010  71 72                                             qr"}}),
    [](const testing::TestParamInfo<RowsCase>& info) { return info.param.name; });

TEST(HexView, PastSixtyFourKibShowsTheNewestRowsWithTheirOffsets) {
    HistoryStore store(1 << 20, 4096);  // rows cross the store's blocks
    std::string bytes(70005, '\0');
    // Each byte is the low byte of its row's number, so a row read from the wrong place shows.
    // Offset 4480 is row 280, or 0x118, hence 18; offset 70000 is row 4375, or 0x1117, hence 17.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i / 16);
    store.appendReceived(bytes, ms(0));
    const HexSpan span = newestHexSpan(store, kHexViewBytes);

    // 70005 - 65536 = 4469; the first whole row starts at 4480 (0x1180).
    ASSERT_EQ(hexRowCount(span), 4096u);
    EXPECT_EQ(hexViewRow(store, span, 0, false),
              "00001180  18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18   ................");
    // The last row starts at 4480 + 4095 * 16 = 70000, which leaves 5 of the 70005 bytes.
    EXPECT_EQ(hexViewRow(store, span, 4095, false),
              "00011170  17 17 17 17 17                                    .....");
    // One past the last row gives an empty string.
    EXPECT_EQ(hexViewRow(store, span, 4096, false), "");
}

TEST(HexView, OffsetsCountFromTheNewestConnectAndMarkersAreNoBytes) {
    HistoryStore store;
    store.appendReceived("before the connect\n", ms(0));
    store.appendMarker(history::MarkerKind::Connected, "connected", ms(1));
    // These 18 bytes and the later Z make 19, a row of 16 and one of 3. The unplugged marker
    // between them neither adds a byte nor restarts the offsets.
    store.appendReceived("0123456789abcdefXY", ms(2));
    store.appendMarker(history::MarkerKind::Unplugged, "unplugged", ms(3));
    store.appendReceived("Z", ms(4));
    const HexSpan span = newestHexSpan(store, kHexViewBytes);
    EXPECT_EQ(hexViewText(store, span, false),
              "00000000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66   0123456789abcdef\n"
              "00000010  58 59 5a                                          XYZ\n");
}

TEST(HexView, RowsTheStoreHasDroppedShowNothing) {
    HistoryStore store(64);
    store.appendReceived(std::string(40, 'a') + "\n", ms(0));
    const HexSpan span = newestHexSpan(store, kHexViewBytes);
    // Two lines of 41 bytes exceed the store's 64, so the first is dropped while the span still
    // points at it. The stale span must give empty text, not bytes of the second line.
    store.appendReceived(std::string(40, 'b') + "\n", ms(1));
    EXPECT_EQ(hexViewRow(store, span, 0, false), "");
    EXPECT_EQ(hexViewText(store, span, false), "");
}

TEST(HexView, OffsetsCountPastFourGibibytes) {
    // An offset above 32 bits widens the column to nine digits instead of losing its top one.
    EXPECT_EQ(hexDumpRow("A", 1, 0x123456780ull), "123456780  41                                                A");
}

TEST(HexView, EachRowCarriesTheArrivalOfTheLineItsFirstByteIsIn) {
    test_support::InTimeZone zone("UTC0");
    HistoryStore store;
    store.appendReceived("0123456789", ms(1000));
    store.appendReceived("abcdefghij", ms(2500));
    // The first line runs up to the line feed here, so the row at 0x10 carries 1.000 though its
    // first byte, g, came at 2.500. The row at 0x20 starts with v, in the line that began at
    // 3.007.
    store.appendReceived("k\nlmnopqrstuvwxyz", ms(3007));
    const HexSpan span = newestHexSpan(store, kHexViewBytes);
    EXPECT_EQ(hexViewText(store, span, true),
              "00:00:01.000 00000000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66   0123456789abcdef\n"
              "00:00:01.000 00000010  67 68 69 6a 6b 0a 6c 6d 6e 6f 70 71 72 73 74 75   ghijk.lmnopqrstu\n"
              "00:00:03.007 00000020  76 77 78 79 7a                                    vwxyz\n");
}

}  // namespace
