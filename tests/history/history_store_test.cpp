// The history store: lines cut at LF from reads cut anywhere, the bytes kept exactly,
// marker and sent lines among them, and the ring dropping whole lines, checked against
// a model that keeps everything.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "history/history_store.h"

namespace {

using namespace std::chrono;
using history::HistoryStore;
using history::LineKind;
using history::LineNumber;
using history::MarkerKind;
using history::Time;

// Times are counted from the clock's epoch, so the tests read no real clock and can compare
// arrival times exactly.
Time ms(int64_t millis) { return Time{} + milliseconds(millis); }

struct KeptLine {
    LineKind kind;
    std::string text;
    // True while neither a line feed nor a marker has ended the line.
    bool open;
};

// Walks the line numbers from firstLine up to but not including endLine. The length check uses
// EXPECT, so one mismatch is reported and the remaining lines are still collected.
std::vector<KeptLine> keptLines(const HistoryStore& store) {
    std::vector<KeptLine> lines;
    for (LineNumber n = store.firstLine(); n < store.endLine(); ++n) {
        const history::LineInfo info = store.line(n);
        EXPECT_EQ(info.length, store.lineText(n).size()) << "line " << n;
        lines.push_back({info.kind, store.lineText(n), info.open});
    }
    return lines;
}

// Reads from firstOffset rather than from zero, because bytes that the ring has dropped have no
// offset left to read.
std::string receivedBytes(const HistoryStore& store) {
    std::string bytes;
    store.readReceived(store.firstOffset(), store.endOffset(), bytes);
    return bytes;
}

// Reads as the reader takes them, with "|" where a marker comes between them.
struct SplitCase {
    const char* name;
    // A read of exactly "|" becomes a marker, so a case cannot use that string as received data.
    std::vector<std::string> reads;
    std::vector<KeptLine> lines;
};

class StoreSplits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StoreSplits, CutsLinesAfterEachLineFeedAndKeepsTheBytesExactly) {
    // The capacity of 1 << 20 is far above what any case appends, so nothing is dropped and the
    // whole input can be compared.
    HistoryStore store(1 << 20, 4);  // small blocks: lines cross them
    std::string received;
    int64_t now = 0;
    for (const std::string& read : GetParam().reads) {
        if (read == "|") {
            store.appendMarker(MarkerKind::Disconnected, "marker", ms(++now));
        } else {
            store.appendReceived(read, ms(++now));
            received += read;
        }
    }
    const std::vector<KeptLine> lines = keptLines(store);
    // This must be an ASSERT: the loop below indexes both vectors by the same i and would run past
    // the shorter one.
    ASSERT_EQ(lines.size(), GetParam().lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].kind, GetParam().lines[i].kind) << "line " << i;
        EXPECT_EQ(lines[i].text, GetParam().lines[i].text) << "line " << i;
        EXPECT_EQ(lines[i].open, GetParam().lines[i].open) << "line " << i;
    }
    EXPECT_EQ(receivedBytes(store), received);
    // Offsets count received bytes alone, so the marker cases end at the same offset as they would
    // without their markers.
    EXPECT_EQ(store.endOffset(), received.size());
}

const LineKind R = LineKind::Received;
const LineKind M = LineKind::Marker;

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreSplits,
    ::testing::Values(
        SplitCase{"nothing", {}, {}},
        SplitCase{"empty_read", {""}, {}},
        SplitCase{"open_line", {"boot"}, {{R, "boot", true}}},
        SplitCase{"line_across_reads", {"hel", "lo\nwor", "ld\n"}, {{R, "hello\n", false}, {R, "world\n", false}}},
        SplitCase{"empty_lines", {"\n\n", "\n"}, {{R, "\n", false}, {R, "\n", false}, {R, "\n", false}}},
        SplitCase{"cr_stays_in_its_line", {"a\r\nb\rc\n"}, {{R, "a\r\n", false}, {R, "b\rc\n", false}}},
        SplitCase{"nul_bytes", {std::string("a\0b\n\0", 5)}, {{R, std::string("a\0b\n", 4), false}, {R, std::string(1, '\0'), true}}},
        SplitCase{"invalid_utf8", {"\xff\xfe\xc3", "\n\x80"}, {{R, "\xff\xfe\xc3\n", false}, {R, "\x80", true}}},
        SplitCase{"marker_ends_the_open_line", {"abc", "|", "def\n"}, {{R, "abc", false}, {M, "marker", false}, {R, "def\n", false}}},
        SplitCase{"marker_after_a_whole_line", {"abc\n", "|", "|"}, {{R, "abc\n", false}, {M, "marker", false}, {M, "marker", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryStore, ALineTakesTheTimeOfItsFirstByte) {
    HistoryStore store;
    store.appendReceived("one", ms(10));
    store.appendReceived(" more\ntwo", ms(20));
    store.appendReceived("\n", ms(30));
    store.appendSent("AT", ms(40));
    ASSERT_EQ(store.lineCount(), 3u);
    EXPECT_EQ(store.line(0).arrived, ms(10));
    EXPECT_EQ(store.line(1).arrived, ms(20));
    EXPECT_EQ(store.line(2).arrived, ms(40));
    EXPECT_EQ(store.line(2).kind, LineKind::Sent);
    EXPECT_EQ(store.lineText(2), "AT");
    // Every byte of a line maps to it, whichever read brought the byte.
    EXPECT_EQ(store.lineAtOffset(0), 0u);
    EXPECT_EQ(store.lineAtOffset(8), 0u);
    EXPECT_EQ(store.lineAtOffset(9), 1u);
    EXPECT_EQ(store.lineAtOffset(12), 1u);
}

TEST(HistoryStore, MarkersAreNotReceivedBytes) {
    HistoryStore store;
    store.appendReceived("before\n", ms(1));
    store.appendMarker(MarkerKind::Connected, history::markerText(MarkerKind::Connected, "/dev/ttyUSB0", 115200),
                       ms(2));
    store.appendReceived("after\n", ms(3));
    EXPECT_EQ(store.lineText(1), "\u2500\u2500 connected to /dev/ttyUSB0 at 115200 \u2500\u2500");
    EXPECT_EQ(receivedBytes(store), "before\nafter\n");
    // "before\n" is 7 bytes long, so the connect happened at offset 7.
    EXPECT_EQ(store.connectOffset(), 7u);
    EXPECT_EQ(store.line(2).offset, 7u);
    EXPECT_EQ(store.lineAtOffset(7), 2u);
    // Only a connect starts the hex view's offsets again.
    store.appendMarker(MarkerKind::Unplugged, "x", ms(4));
    store.appendMarker(MarkerKind::Reconnected, "y", ms(5));
    // By now 13 bytes have arrived. Had either later marker moved the connect offset, it would be
    // 13.
    EXPECT_EQ(store.connectOffset(), 7u);
}

TEST(HistoryStore, ClearEmptiesItWhileLineNumbersGoOn) {
    HistoryStore store;
    store.appendReceived("a\nb\nc", ms(1));
    store.appendMarker(MarkerKind::Connected, "m", ms(2));
    // Taken just before clear, so the later comparison shows that clear itself raises the
    // revision, even though the offsets fall back to zero.
    const uint64_t revision = store.revision();
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.firstLine(), 4u);
    EXPECT_EQ(store.endLine(), 4u);
    EXPECT_EQ(store.endOffset(), 0u);
    EXPECT_EQ(store.connectOffset(), 0u);
    EXPECT_EQ(store.bytesKept(), 0u);
    EXPECT_EQ(store.clears(), 1u);
    EXPECT_GT(store.revision(), revision);
    store.appendReceived("d\n", ms(3));
    EXPECT_EQ(store.firstLine(), 4u);
    EXPECT_EQ(store.lineText(4), "d\n");
    EXPECT_EQ(store.line(4).offset, 0u);
}

TEST(HistoryStore, ALineLongerThanTheCapacityKeepsItsNewestBytes) {
    HistoryStore store(10, 4);
    store.appendReceived("old\n", ms(1));
    store.appendReceived("0123456789abcdef", ms(2));
    ASSERT_EQ(store.lineCount(), 1u);
    EXPECT_EQ(store.firstLine(), 1u);
    // The 16 byte line first pushes out "old\n" whole, then loses its own oldest 6 bytes to fit in
    // 10. The first offset kept is therefore 4 + 6 = 10.
    EXPECT_EQ(store.lineText(1), "6789abcdef");
    EXPECT_TRUE(store.line(1).open);
    EXPECT_EQ(store.line(1).arrived, ms(2));
    EXPECT_EQ(store.firstOffset(), 10u);
    // Once it has ended, the line is whole again, and goes whole for the next.
    store.appendReceived("gh\nij", ms(3));
    EXPECT_EQ(store.firstLine(), 2u);
    EXPECT_EQ(store.lineText(2), "ij");
    store.appendReceived("klmnopqrstuv", ms(4));
    // "ij" and the 12 new bytes make 14, so the oldest 4 go. Losing its front does not change the
    // line's number.
    EXPECT_EQ(store.firstLine(), 2u);
    EXPECT_EQ(store.lineText(2), "mnopqrstuv");
    // A marker longer than the capacity has no room at all.
    store.appendMarker(MarkerKind::Disconnected, "a marker far too long", ms(5));
    EXPECT_LE(store.bytesKept(), store.capacity());
}

// Everything appended, whole: what the store keeps must be its newest lines.
struct ModelLine {
    LineKind kind;
    std::string text;
    Time arrived;
    bool closed;
};

// Line numbers index the model and offsets index received directly. That holds as long as the
// store began empty and was never cleared.
void expectNewestOfModel(const HistoryStore& store, const std::vector<ModelLine>& model, const std::string& received) {
    ASSERT_EQ(store.endLine(), model.size());
    ASSERT_LE(store.bytesKept(), store.capacity());
    uint64_t kept = 0;
    for (LineNumber n = store.firstLine(); n < store.endLine(); ++n) {
        const history::LineInfo info = store.line(n);
        const ModelLine& expected = model[n];
        ASSERT_EQ(info.kind, expected.kind) << "line " << n;
        ASSERT_EQ(info.arrived, expected.arrived) << "line " << n;
        const std::string text = store.lineText(n);
        std::string scratch;
        ASSERT_EQ(store.lineView(n, scratch), text) << "line " << n;
        // Every other line must match the model in full: a line is dropped whole as soon as a
        // newer one needs its room.
        if (n == store.firstLine() && store.lineCount() == 1) {
            // Alone, it may have lost its oldest bytes.
            ASSERT_EQ(expected.text.substr(expected.text.size() - text.size()), text);
        } else {
            ASSERT_EQ(text, expected.text) << "line " << n;
        }
        // At most the last line can be open, and then it must be a received one, since a marker is
        // complete when appended.
        ASSERT_EQ(info.open, !expected.closed && n + 1 == store.endLine() && expected.kind == LineKind::Received);
        kept += text.size();
    }
    // Marker text is part of this sum, so it uses up capacity even though it has no received
    // offset.
    ASSERT_EQ(kept, store.bytesKept());
    // The lines before the first kept would not have fitted beside it.
    if (store.firstLine() > 0 && store.lineCount() > 1) {
        // Guards against dropping too much. With a capacity of 7 and 5 bytes kept, a dropped line
        // of 2 bytes would fail here, since 7 is not greater than 7; one of 3 bytes passes.
        ASSERT_GT(kept + model[store.firstLine() - 1].text.size(), store.capacity());
    }
    ASSERT_EQ(store.endOffset(), received.size());
    ASSERT_EQ(receivedBytes(store), received.substr(store.firstOffset()));
    // False when the first byte kept continues a cut line, or when a marker split the text just
    // before it.
    ASSERT_EQ(store.frontFollowsLineFeed(), store.firstOffset() == 0 || received[store.firstOffset() - 1] == '\n');
    // The 2 * 64 allows for two blocks of the size the ring test passes to its store, so the two
    // numbers have to change together.
    ASSERT_LE(store.memoryBytes(), store.bytesKept() + 16 * store.lineCount() + 2 * 64 +
                                       store.lineCount() * (sizeof(std::string) + 64));
}

TEST(HistoryStore, TheRingDropsTheOldestWholeLines) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(25);
    for (const uint64_t capacity : {1u, 7u, 100u, 4096u}) {
        HistoryStore store(capacity, 64);
        std::vector<ModelLine> model;
        std::string received;
        int64_t now = 0;
        for (int step = 0; step < 3000; ++step) {
            ++now;
            // One step in twenty appends a marker and one in twenty draws a chunk of up to 299
            // bytes, more than the three smaller capacities hold. The rest stay under 20 bytes.
            const unsigned choice = random() % 20;
            if (choice == 0) {
                const std::string text(random() % 30, 'm');
                store.appendMarker(MarkerKind::Disconnected, text, ms(now));
                if (!model.empty()) model.back().closed = true;
                model.push_back({LineKind::Marker, text, ms(now), true});
                // No comparison follows a marker directly. Its effect is checked after the next
                // chunk, which may be empty.
                continue;
            }
            std::string chunk(random() % (choice == 1 ? 300 : 20), '\0');
            // About one byte in six is a line feed, so lines stay short and whole ones are dropped
            // often. The others take any value, NUL included.
            for (char& byte : chunk) byte = static_cast<char>(random() % 6 == 0 ? '\n' : random());
            store.appendReceived(chunk, ms(now));
            received += chunk;
            for (char byte : chunk) {
                // A line is opened by its first byte, not by the line feed before it. An empty
                // chunk or a trailing line feed therefore adds no line, and the time is that of
                // the chunk which brought the first byte.
                if (model.empty() || model.back().closed) model.push_back({LineKind::Received, "", ms(now), false});
                model.back().text += byte;
                if (byte == '\n') model.back().closed = true;
            }
            // A failed ASSERT in the helper returns from the helper alone; this wrapper stops the
            // test at the first bad step.
            ASSERT_NO_FATAL_FAILURE(expectNewestOfModel(store, model, received)) << "capacity " << capacity;
        }
    }
}

TEST(HistoryStore, MemoryIsTheBytesKeptAndSixteenBytesALine) {
    HistoryStore store(1 << 20, 4096);
    for (int line = 0; line < 20000; ++line) store.appendReceived("line " + std::to_string(line) + "\n", ms(line));
    // Tighter than the bound in the ring test: with no markers here, nothing is allowed per line
    // beyond the 16 bytes, 320000 in all.
    EXPECT_LE(store.memoryBytes(), store.bytesKept() + 16 * store.lineCount() + 2 * 4096);
    EXPECT_LE(store.bytesKept(), store.capacity());
}

}  // namespace
