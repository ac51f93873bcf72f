// Appending received bytes to the history, and clearing it.
#include <gtest/gtest.h>

#include "fake_link.h"

#include <cstring>
#include <random>
#include <string>

#include "gui/window/receive_history.h"

namespace {

// Built from the stored length, not up to the terminator, so a zero byte inside the text or a
// wrong length shows up in the comparison.
std::string historyOf(const MonitorState& state) {
    return std::string(state.historyText, state.historyLength);
}

// Copies the terminator along with the text, so the state satisfies expectConsistent from the
// start. A failed assertion returns from this helper alone; the calling test goes on.
void setHistory(MonitorState& state, const std::string& text) {
    ASSERT_LE(text.size(), kHistoryMaxLength);
    std::memcpy(state.historyText, text.c_str(), text.size() + 1);
    state.historyLength = text.size();
}

// Passes the size explicitly, so zero bytes in the string reach appendToHistory instead of ending
// the run.
void append(MonitorState& state, const std::string& bytes) {
    appendToHistory(state, bytes.data(), bytes.size());
}

// The initial line and `lines` lines of 50 bytes: 49 letters and a line feed.
std::string initialAndLines(int lines) {
    // The first line is 34 bytes, so 19 further lines give 34 + 19 * 50 = 984. Each line has its
    // own letter, which makes a wrongly dropped line visible.
    std::string text = "Serial monitor loaded correctly. \n";
    for (int line = 0; line < lines; ++line) text += std::string(49, static_cast<char>('a' + line)) + "\n";
    return text;
}

// Holds the invariants every append keeps.
void expectConsistent(const MonitorState& state) {
    EXPECT_LE(state.historyLength, kHistoryMaxLength);
    // strlen stops at the first zero byte, so equality proves both that the text is terminated at
    // its length and that no zero byte lies within it.
    EXPECT_EQ(std::strlen(state.historyText), state.historyLength);
}

TEST(ReceiveHistory, StartsWithTheLoadedLine) {
    StandaloneState standalone;
    const MonitorState& state = standalone.state;
    EXPECT_EQ(historyOf(state), "Serial monitor loaded correctly. \n");
    EXPECT_EQ(state.historyLength, 34u);
}

struct FullHistoryCase {
    size_t received;
    size_t expectedLength;
    size_t expectedDroppedFront;  // bytes gone from the front of the old history
};

class FullHistory : public testing::TestWithParam<FullHistoryCase> {};

// The history holds 984 of at most 1023 bytes, so 39 more just fit. With 40 it is one byte over,
// and the whole 34-byte first line goes: 950 + 40 = 990. With 100 it is 61 over; the first line is
// not enough, so the next 50 bytes go too, leaving 900 + 100 = 1000.
TEST_P(FullHistory, DropsWholeLinesOnlyAsFarAsNeeded) {
    const FullHistoryCase& c = GetParam();
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    const std::string before = initialAndLines(19);
    ASSERT_EQ(before.size(), 984u);
    setHistory(state, before);
    const std::string received(c.received, 'R');
    append(state, received);
    EXPECT_EQ(historyOf(state), before.substr(c.expectedDroppedFront) + received);
    EXPECT_EQ(state.historyLength, c.expectedLength);
}

INSTANTIATE_TEST_SUITE_P(Receive, FullHistory,
                         testing::Values(FullHistoryCase{39, 1023, 0},     // fits exactly
                                         FullHistoryCase{40, 990, 34},     // the initial line goes
                                         FullHistoryCase{100, 1000, 84}),  // and the next line too
                         [](const auto& info) { return std::to_string(info.param.received) + "Bytes"; });

TEST(ReceiveHistory, DropsTheOldestBytesWhenNoLineFeedIsLeft) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    // 16 + 1007 = 1023 bytes, so the history is full. The 30 new bytes need 30 freed: the first
    // line gives 16, and as no line feed follows, the other 14 come off the front of the x's one
    // by one.
    const std::string before = "History cleared\n" + std::string(1007, 'x');
    setHistory(state, before);
    const std::string received = "0123456789abcdefghijklmnopqrst";  // 30 bytes
    append(state, received);
    EXPECT_EQ(historyOf(state), before.substr(30) + received);
    expectConsistent(state);
}

TEST(ReceiveHistory, DropsAnEmptyLineOnItsOwn) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    const std::string second = std::string(100, 's') + "\n";
    // Makes the history exactly full: 10 bytes for the first line, 1 for the empty one, 101 for
    // the second and 911 here. Dropping the first line frees 10 of the 11 bytes needed and the
    // empty line frees the last, so the second line has to stay whole.
    const std::string rest(1023 - 10 - 1 - second.size(), 't');
    setHistory(state, "123456789\n" + std::string("\n") + second + rest);
    append(state, std::string(11, 'R'));  // needs the first line and one byte more
    EXPECT_EQ(historyOf(state), second + rest + std::string(11, 'R'));
}

TEST(ReceiveHistory, DeviceEndingLinesWithCarriageReturnKeepsScrolling) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    std::string sent;
    // A carriage return does not count as a line end here, so once the loaded line is gone there
    // is no line feed to cut at. Bytes are then dropped one for one, which is why the history ends
    // exactly full.
    for (int line = 0; sent.size() < 10 * 1024; ++line) sent += "reading " + std::to_string(line) + "\r";
    for (size_t at = 0; at < sent.size(); at += 255) {
        const std::string read = sent.substr(at, 255);
        append(state, read);
        expectConsistent(state);
        ASSERT_EQ(historyOf(state).substr(state.historyLength - read.size()), read);
    }
    EXPECT_EQ(state.historyLength, kHistoryMaxLength);
    EXPECT_EQ(historyOf(state), sent.substr(sent.size() - kHistoryMaxLength));
}

TEST(ReceiveHistory, ZeroBytesAreLeftOutAndTheBytesAfterThemShow) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    // The length of 8 is given because a plain literal would stop at the first zero byte. Five
    // visible bytes join the 34 of the loaded line, making 39, and a read of nothing but a zero
    // byte leaves that unchanged.
    append(state, std::string("ab\0cd\0\0e", 8));
    EXPECT_EQ(historyOf(state), "Serial monitor loaded correctly. \nabcde");
    append(state, std::string("\0", 1));
    EXPECT_EQ(state.historyLength, 39u);
}

TEST(ReceiveHistory, FormatDirectivesAreKeptAsText) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    // Used as a format string, this text would make %n write through an argument that was not
    // passed.
    append(state, "%s%n%x");
    EXPECT_EQ(historyOf(state), "Serial monitor loaded correctly. \n%s%n%x");
}

TEST(ReceiveHistory, ARunLongerThanTheHistoryLeavesItsNewestBytes) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    std::string received;
    for (int i = 0; i < 2000; ++i) received += static_cast<char>('A' + i % 26);
    append(state, received);
    // The loaded line and the first 2000 - 1023 = 977 received bytes are gone; even a single
    // oversized append must keep the tail and not the head.
    EXPECT_EQ(historyOf(state), received.substr(2000 - kHistoryMaxLength));
}

TEST(ReceiveHistory, ClearLeavesTheNoticeAndTextAfterIt) {
    StandaloneState standalone;
    MonitorState& state = standalone.state;
    setHistory(state, initialAndLines(19));
    clearHistory(state);
    EXPECT_EQ(historyOf(state), "History cleared\n");
    // The notice is 16 bytes long, and the append that follows must continue from there: 16 + 6 =
    // 22.
    EXPECT_EQ(state.historyLength, 16u);
    append(state, "after\n");
    EXPECT_EQ(historyOf(state), "History cleared\nafter\n");
    EXPECT_EQ(state.historyLength, 22u);
}

// Whatever arrives, the history is a bounded tail of everything shown so far and
// ends with the newest bytes.
TEST(ReceiveHistory, RandomReadsKeepTheNewestBytesWithinTheBound) {
    // A fixed seed repeats the same reads on every run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20240611);
    // A braced list adds no terminator, so sizeof counts exactly these eight entries. The first
    // two must stay ordinary letters, because odd runs pick from them alone.
    const char alphabet[] = {'a', 'b', '\n', '\r', '\0', '%', ' ', '\xff'};
    std::uniform_int_distribution<int> readLength(0, 255);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    for (int run = 0; run < 20; ++run) {
        StandaloneState standalone;
        MonitorState& state = standalone.state;
        std::string shown = historyOf(state);
        for (int read = 0; read < 200; ++read) {
            std::string bytes(static_cast<size_t>(readLength(random)), '\0');
            // Some runs are line-heavy, some have no line feed at all.
            for (char& byte : bytes) byte = alphabet[run % 2 == 0 ? pick(random) : pick(random) % 2];
            append(state, bytes);
            std::string visible;
            // Models the append independently: zero bytes are left out and the rest is shown in
            // order.
            for (char byte : bytes) if (byte != '\0') visible += byte;
            shown += visible;
            expectConsistent(state);
            const std::string history = historyOf(state);
            // A read is at most 255 bytes and always fits, so the history must hold all of it.
            // Without this check, a history that had lost new bytes could be too short and go
            // unnoticed until the comparison below.
            ASSERT_GE(history.size(), visible.size());
            ASSERT_EQ(history, shown.substr(shown.size() - history.size()));
        }
    }
}

}  // namespace
