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

class FailedCall : public ReceiveStep, public testing::WithParamInterface<PlatformOp> {};

TEST_P(FailedCall, EndsTheFrameAndTheNextFrameReadsOn) {
    connectLink();
    platform.queueInput("first\n");
    platform.failNext(GetParam(), 5);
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
