// The hex view's rows, from spans of the raw capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/views/hex_dump.h"
#include "serial/raw_capture.h"
#include "time_zone.h"

namespace {

using namespace std::chrono;
using namespace std::string_literals;
using serial::ArrivalTime;
using serial::RawCapture;

ArrivalTime ms(int64_t millis) { return ArrivalTime{} + milliseconds(millis); }

serial::CaptureSpan captured(const std::string& bytes) {
    RawCapture capture;
    capture.append(bytes.data(), bytes.size(), ms(0));
    return capture.newest(kHexViewBytes);
}

struct RowsCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
};

class HexRows : public testing::TestWithParam<RowsCase> {};

TEST_P(HexRows, ShowOffsetHexAndAscii) {
    const serial::CaptureSpan span = captured(GetParam().bytes);
    std::string expected;
    for (const std::string& row : GetParam().rows) expected += row + "\n";
    ASSERT_EQ(hexRowCount(span), GetParam().rows.size());
    EXPECT_EQ(hexViewText(span, false), expected);
}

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
    RawCapture capture;
    std::string bytes(70005, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i / 16);
    capture.append(bytes.data(), bytes.size(), ms(0));
    const serial::CaptureSpan span = capture.newest(kHexViewBytes);

    // 70005 - 65536 = 4469; the first whole row starts at 4480 (0x1180).
    ASSERT_EQ(hexRowCount(span), 4096u);
    EXPECT_EQ(hexViewRow(span, 0, false),
              "00001180  18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18   ................");
    EXPECT_EQ(hexViewRow(span, 4095, false),
              "00011170  17 17 17 17 17                                    .....");
    EXPECT_EQ(hexViewRow(span, 4096, false), "");
}

TEST(HexView, OffsetsCountPastFourGibibytes) {
    EXPECT_EQ(hexDumpRow("A", 1, 0x123456780ull), "123456780  41                                                A");
}

TEST(HexView, EachRowCarriesTheArrivalOfItsFirstByte) {
    test_support::InTimeZone zone("UTC0");
    RawCapture capture;
    capture.append("0123456789", 10, ms(1000));
    capture.append("abcdefghij", 10, ms(2500));
    capture.append("klmnopqrstuvwxyz", 16, ms(3007));
    const serial::CaptureSpan span = capture.newest(kHexViewBytes);
    EXPECT_EQ(hexViewText(span, true),
              "00:00:01.000 00000000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66   0123456789abcdef\n"
              "00:00:02.500 00000010  67 68 69 6a 6b 6c 6d 6e 6f 70 71 72 73 74 75 76   ghijklmnopqrstuv\n"
              "00:00:03.007 00000020  77 78 79 7a                                       wxyz\n");
}

}  // namespace
