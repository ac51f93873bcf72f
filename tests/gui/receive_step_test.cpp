// The receive step: what a frame takes from the link into the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/window/receive_history.h"

namespace {

using serial::PlatformOp;

std::string historyOf(const MonitorState& state) {
    return std::string(state.historyText, state.historyLength);
}

const std::string kLoaded = "Serial monitor loaded correctly. \n";
// A failure that leaves the device in place (EINVAL): the port stays open.
constexpr uint32_t kFailureNotGone = 22;

class ReceiveStep : public FakeLinkTest {
protected:
    // The link belongs to the base class, so it is built before the state that uses it and
    // destroyed after it.
    MonitorState state{link};
};

// Input is waiting, yet with no port open the step must return 0 without making a single platform
// call.
TEST_F(ReceiveStep, NothingHappensWithoutAPort) {
    platform.queueInput("ignored");
    EXPECT_EQ(receiveStep(state), 0u);
    EXPECT_TRUE(platform.calls().empty());
    EXPECT_EQ(historyOf(state), kLoaded);
}

TEST_F(ReceiveStep, ALineSentShowsAfterTheLoadedLine) {
    connectLink();
    platform.queueInput("hello\n");
    // The order matters in these tests: queue the input, settle so that the link has read it, then
    // step to move it into the history.
    settle();
    EXPECT_EQ(receiveStep(state), 6u);
    EXPECT_EQ(historyOf(state), kLoaded + "hello\n");
    // 34 bytes of the loaded line and 6 received.
    EXPECT_EQ(state.historyLength, 40u);
    EXPECT_EQ(receiveStep(state), 0u) << "taken once";
}

TEST_F(ReceiveStep, TakesEverythingReceivedSinceTheLastStep) {
    connectLink();
    std::string sent;
    for (int i = 0; i < 300; ++i) {
        sent += static_cast<char>('a' + i % 26);
        // Queues three pieces of 100 bytes, after i = 99, 199 and 299, with no step between them.
        // One step must then deliver all 300 in order, and with the loaded line that makes 334
        // bytes, so nothing is dropped.
        if (i % 100 == 99) {
            platform.queueInput(sent.substr(sent.size() - 100));
            settle();
        }
    }
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + sent);
}

TEST_F(ReceiveStep, BytesAfterAZeroByteStillShow) {
    connectLink();
    // 13 counts the zero byte: 6 + 1 + 6.
    platform.queueInput(std::string("before\0after\n", 13));
    settle();
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "beforeafter\n");
}

TEST_F(ReceiveStep, AFloodEndsTheHistoryWithItsNewestWholeLines) {
    connectLink();
    std::string flood;
    for (int line = 0; flood.size() < 100 * 1024; ++line) flood += "line " + std::to_string(line) + "\n";
    platform.queueInput(flood);
    settle();
    // The step reports every byte it took, although the history can hold just the last of them.
    EXPECT_EQ(receiveStep(state), flood.size());
    EXPECT_EQ(historyOf(state), flood.substr(flood.size() - state.historyLength));
    EXPECT_GT(state.historyLength, kHistoryMaxLength - 20);  // only whole lines were dropped
    EXPECT_EQ(historyOf(state).rfind("line ", 0), 0u);
}

TEST_F(ReceiveStep, BytesArrivingInTheConnectPauseAreReadDuringIt) {
    // Queued before the connect, so the purge discards it; the next input arrives in the pause
    // after the purge and must survive.
    platform.queueInput("stale, purged by connect");
    platform.queueInputDuringNextPause("sent right after connect\n");
    connectLink();
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "sent right after connect\n");
    EXPECT_EQ(platform.sleeps(), std::vector<uint32_t>{1000}) << "the pause keeps its length";
}

TEST_F(ReceiveStep, DisconnectReadsWhatArrivesInItsPause) {
    connectLink();
    // Has to be set up before the disconnect, whose pause delivers it. The bytes read then still
    // reach the history in a later step, although the port is closed by that time.
    platform.queueInputDuringNextPause("arrived in the pause\n");
    {
        test_support::ConsoleCapture quiet;
        state.monitorSerial.disconnect();
    }
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "arrived in the pause\n");
    EXPECT_FALSE(link.snapshot().connected);
}

TEST_F(ReceiveStep, AFailedStatusQueryHoldsUpTheReaderNotTheWindow) {
    connectLink();
    {
        test_support::ConsoleCapture quiet;
        // The query fails once, so the reader backs off for 500 ms with the input still queued.
        // The step meanwhile returns 0 at once, and after the clock has moved on by 500 the same
        // input is read. The port stays open throughout, so no reconnect is needed.
        platform.failNext(PlatformOp::CountWaitingBytes, kFailureNotGone);
        platform.queueInput("later\n");
        settle();
    }
    EXPECT_EQ(receiveStep(state), 0u);
    EXPECT_EQ(historyOf(state), kLoaded);
    EXPECT_EQ(platform.sleeps().back(), 500u);
    platform.advanceClock(500);
    settle();
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "later\n");
}

}  // namespace

namespace {

// Lists the stored lines from firstLine up to but not including endLine, with a prefix that tells
// the link's markers from received text.
std::vector<std::string> storeLines(const MonitorState& state) {
    std::vector<std::string> lines;
    const history::HistoryStore& store = state.historyStore;
    for (history::LineNumber n = store.firstLine(); n < store.endLine(); ++n) {
        const bool marker = store.line(n).kind == history::LineKind::Marker;
        lines.push_back((marker ? "marker: " : "") + store.lineText(n));
    }
    return lines;
}

TEST_F(ReceiveStep, TheStoreKeepsTheBytesWithTheLinksMarkersBetweenThem) {
    connectLink();
    platform.queueInput("boot");
    settle();
    receiveStep(state);
    {
        test_support::ConsoleCapture quiet;
        link.disconnect();
        link.connect("COM1", 115200);
    }
    platform.queueInput(" again\n");
    settle();
    receiveStep(state);
    // The first piece has no line feed, so the disconnect marker splits it from " again", which
    // starts a line of its own after the reconnect. The history text below has the two pieces
    // joined.
    EXPECT_EQ(storeLines(state),
              (std::vector<std::string>{"marker: \u2500\u2500 connected to COM1 at 9600 \u2500\u2500", "boot",
                                        "marker: \u2500\u2500 disconnected from COM1 \u2500\u2500",
                                        "marker: \u2500\u2500 connected to COM1 at 115200 \u2500\u2500",
                                        " again\n"}));
    // The history text holds the bytes alone, as before.
    EXPECT_EQ(historyOf(state), kLoaded + "boot again\n");
    std::string received;
    state.historyStore.readReceived(0, state.historyStore.endOffset(), received);
    EXPECT_EQ(received, "boot again\n");
    // Offsets count received bytes and not markers: the 4 bytes of "boot" came before the latest
    // connect.
    EXPECT_EQ(state.historyStore.connectOffset(), 4u);
}

}  // namespace
