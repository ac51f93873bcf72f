// The receive step: what a frame takes from the link into the history.
#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"
#include "fake_link.h"
#include "gui/receive_history.h"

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
    MonitorState state;
};

TEST_F(ReceiveStep, NothingHappensWithoutAPort) {
    platform.queueInput("ignored");
    receiveStep(state);
    EXPECT_TRUE(platform.calls().empty());
    EXPECT_EQ(historyOf(state), kLoaded);
}

TEST_F(ReceiveStep, ALineSentShowsAfterTheLoadedLine) {
    connectLink();
    platform.queueInput("hello\n");
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "hello\n");
    EXPECT_EQ(state.historyLength, 40u);
    EXPECT_EQ(platform.callCount(PlatformOp::CountWaitingBytes), 2u) << "one read, then nothing waiting";
}

TEST_F(ReceiveStep, TakesEverythingWaitingInOneFrame) {
    connectLink();
    std::string sent;
    for (int i = 0; i < 300; ++i) sent += static_cast<char>('a' + i % 26);
    platform.queueInput(sent);
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + sent);
}

TEST_F(ReceiveStep, BytesAfterAZeroByteStillShow) {
    connectLink();
    platform.queueInput(std::string("before\0after\n", 13));
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "beforeafter\n");
}

TEST_F(ReceiveStep, AFloodIsTakenAtMost64KiBAFrame) {
    connectLink();
    std::string flood;
    for (int line = 0; flood.size() < 100 * 1024; ++line) flood += "line " + std::to_string(line) + "\n";
    platform.queueInput(flood);
    receiveStep(state);
    const std::string firstFrame = flood.substr(0, kMaxReadPerFrame);
    EXPECT_EQ(historyOf(state), firstFrame.substr(firstFrame.size() - state.historyLength));
    receiveStep(state);
    EXPECT_EQ(historyOf(state), flood.substr(flood.size() - state.historyLength));
    EXPECT_GT(state.historyLength, kHistoryMaxLength - 20);  // only whole lines were dropped
}

// The link's pauses drain into the test's state, as the program's drain into its own.
MonitorState* drainedState = nullptr;
void drainIntoTestState() { receiveStep(*drainedState); }

class PauseDrain : public ReceiveStep {
protected:
    PauseDrain() {
        drainedState = &state;
        useSerial::setPauseDrain(drainIntoTestState);
    }
    ~PauseDrain() override { useSerial::setPauseDrain(nullptr); }
};

TEST_F(PauseDrain, BytesArrivingInTheConnectPauseAreTakenDuringIt) {
    platform.queueInput("stale, purged by connect");
    platform.queueInputDuringNextPause("sent right after connect\n");
    connectLink();
    EXPECT_EQ(historyOf(state), kLoaded + "sent right after connect\n");
    EXPECT_EQ(platform.sleeps(), std::vector<uint32_t>{1000}) << "the pause keeps its length";
}

TEST_F(PauseDrain, DisconnectPurgesWhatWaitsAndTakesWhatArrivesInItsPause) {
    connectLink();
    platform.queueInput("queued before the press\n");
    platform.queueInputDuringNextPause("arrived in the pause\n");
    {
        test_support::ConsoleCapture quiet;
        useSerial().disconnect();
    }
    EXPECT_EQ(historyOf(state), kLoaded + "arrived in the pause\n");
    EXPECT_FALSE(useSerial::linkState.connected);
}

TEST_F(PauseDrain, AFailedStatusQueryPausesWithoutDraining) {
    connectLink();
    platform.failNext(PlatformOp::CountWaitingBytes, kFailureNotGone);
    platform.queueInputDuringNextPause("later\n");
    {
        test_support::ConsoleCapture quiet;
        receiveStep(state);
    }
    EXPECT_EQ(historyOf(state), kLoaded);
    EXPECT_EQ(platform.sleeps().back(), 500u);
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "later\n");
}

class FailedCall : public ReceiveStep, public testing::WithParamInterface<PlatformOp> {};

TEST_P(FailedCall, EndsTheFrameAndTheNextFrameReadsOn) {
    connectLink();
    platform.queueInput("first\n");
    platform.failNext(GetParam(), kFailureNotGone);
    std::string failureLine;
    {
        test_support::ConsoleCapture console;
        receiveStep(state);
        failureLine = console.err();
    }
    EXPECT_EQ(historyOf(state), kLoaded);
    EXPECT_FALSE(failureLine.empty());
    receiveStep(state);
    EXPECT_EQ(historyOf(state), kLoaded + "first\n");
}

INSTANTIATE_TEST_SUITE_P(Link, FailedCall, testing::Values(PlatformOp::CountWaitingBytes, PlatformOp::Read),
                         [](const auto& info) {
                             return info.param == PlatformOp::Read ? "Read" : "CountWaitingBytes";
                         });

}  // namespace
