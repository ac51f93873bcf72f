// The port's reader alone: a transport of the scripted platform and a sink of the
// test's own, no link and no window behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/gather_rest.h"
#include "serial/link/port_reader.h"

namespace {

using serial::FakeSerialPlatform;
using serial::PlatformOp;
using serial::PortReader;

// Records what it is given; due after dueInMs until due() is called.
class RecordingSink : public serial::ByteSink {
public:
    // Runs on the reader's thread while the test looks at the records, hence the lock. A chunk and
    // its time are added under one lock, so the two lists keep step.
    void give(std::string bytes, serial::ArrivalTime arrived) override {
        std::lock_guard<std::mutex> lock(mutex_);
        chunks_.push_back(std::move(bytes));
        times_.push_back(arrived);
    }
    uint32_t msUntilDue() const override { return dueInMs_; }
    // Resetting the time makes each due moment count once; left at its old value it would be
    // reported as due again.
    void due() override {
        ++dues_;
        dueInMs_ = serial::kWaitForever;
    }

    // Returns a copy made under the lock, so the test can compare it while the reader goes on
    // adding.
    std::vector<std::string> chunks() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return chunks_;
    }
    std::vector<serial::ArrivalTime> times() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    // Atomic because the test sets it and the reader's thread reads and resets it without the
    // mutex.
    std::atomic<uint32_t> dueInMs_{serial::kWaitForever};
    std::atomic<int> dues_{0};

private:
    mutable std::mutex mutex_;
    std::vector<std::string> chunks_;
    std::vector<serial::ArrivalTime> times_;
};

// Runs a PortReader on a thread of its own against COM3 of the fake platform. A test queues input
// or moves the fake clock, waits until the reader is parked, and only then looks at the sink. That
// wait is what makes the results independent of thread timing.
class PortReaderTest : public ::testing::Test {
protected:
    PortReaderTest() {
        fake.addDevice("COM3", "USB Serial Device (COM3)");
        serial::OpenFailure failure;
        port = fake.open("COM3", nullptr, failure);
    }
    // Destroying a thread that is still joinable ends the program, so a test that stopped early
    // still has its reader woken and joined here. This body runs before the members are destroyed,
    // so the reader never outlives what it refers to.
    ~PortReaderTest() override {
        wake->signal();
        if (thread.joinable()) thread.join();
    }
    void start() {
        ASSERT_NE(port, nullptr);
        thread = std::thread([this] {
            PortReader reader(*port, *wake, fake, sink, name, gatherMs, [] { return arrival; });
            // The result is a plain variable written by the thread, so tests read it after join;
            // the atomic flag set next may be read at any time.
            end = reader.run();
            ended = true;
        });
    }

    // Static, so the clock lambda can return it without a capture. With a fixed time the test can
    // compare arrival times exactly.
    static inline const serial::ArrivalTime arrival = serial::ArrivalTime(std::chrono::hours(1));
    // Comes before the port and the wake, which are both made from it.
    FakeSerialPlatform fake;
    std::unique_ptr<serial::Transport> port;
    std::unique_ptr<serial::ReaderWake> wake = fake.makeReaderWake();
    RecordingSink sink;
    const std::string name = "COM3";
    std::atomic<uint32_t> gatherMs{0};
    std::thread thread;
    PortReader::End end = PortReader::End::DeviceGone;
    std::atomic<bool> ended{false};
};

TEST_F(PortReaderTest, HandsEachReadToTheSinkUntilStopped) {
    start();
    fake.queueInput("first");
    // Waiting here keeps the inputs apart; queued together, they could be taken in one read and
    // arrive as a single chunk.
    ASSERT_TRUE(fake.waitUntilReaderParked());
    fake.queueInput("second");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    EXPECT_EQ(sink.chunks(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(sink.times(), (std::vector<serial::ArrivalTime>{arrival, arrival}));
    wake->signal();
    thread.join();
    EXPECT_EQ(end, PortReader::End::Stopped);
}

TEST_F(PortReaderTest, WakesForWhatTheSinkHasDueByTime) {
    // Set before the thread starts, so that the reader's first wait already has a time limit.
    sink.dueInMs_ = 20;
    start();
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // One millisecond short of the 20: the reader may wake and park again, but nothing is due yet.
    // The next step makes 19 + 1 = 20.
    fake.advanceClock(19);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    EXPECT_EQ(sink.dues_, 0);
    fake.advanceClock(1);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    EXPECT_EQ(sink.dues_, 1);
    EXPECT_TRUE(sink.chunks().empty());
}

TEST_F(PortReaderTest, EndsWhenTheDeviceHasGoneAfterItsLineAndPause) {
    test_support::ConsoleCapture console;
    fake.failAlways(PlatformOp::CountWaitingBytes, FakeSerialPlatform::kDeviceGone);
    // A hung-up line wakes the wait as bytes would.
    fake.queueInput("x");
    start();
    // The reader is now parked in its pause after the failure and not in a wait for bytes, which
    // is why run has not returned yet.
    ASSERT_TRUE(fake.waitUntilReaderParked());
    EXPECT_FALSE(ended);
    fake.advanceClock(500);
    // No wake signal was given: the reader ends by itself once the 500 ms have passed.
    thread.join();
    EXPECT_EQ(end, PortReader::End::DeviceGone);
    EXPECT_EQ(console.err(), "useSerial:: Failed to clear comm error. Error code: 5\n");
    EXPECT_EQ(fake.sleeps(), std::vector<uint32_t>{500});
    // The queued byte only woke the reader; with the count failing, it was never read.
    EXPECT_TRUE(sink.chunks().empty());
}

TEST(GatherRest, IsTheLongestRestUnlessTheStreamWouldBringMoreThanTheLimit) {
    struct Case {
        uint32_t gatherMs;
        size_t bytesRead;
        uint64_t msSincePreviousRead;
        uint32_t restMs;
    };
    // The rows fit a rest of 1024 * (ms - 1) / bytes, rounded down and capped at gatherMs. For
    // 4096 bytes after 9 ms that is 1024 * 8 / 4096 = 2; for 4095 after 4 ms it is 3072 / 4095, so
    // 0. Zero bytes, zero milliseconds and UINT64_MAX are there because they would break a plain
    // division, subtraction or product.
    const Case cases[] = {
        {0, 10, 100, 0},           // no gather asked
        {4, 0, 100, 0},            // nothing read
        {4, 10, UINT64_MAX, 4},    // the first read, after a silence
        {4, 80, 4, 4},             // a line now and then
        {8, 1024, 9, 8},           // the limit's bytes in the whole rest
        {4, 4096, 9, 2},           // a fast stream: a rest it takes 1 KiB in
        {4, 4095, 4, 0},           // faster still: read again at once
        {4, 100, 1, 0},            // reads back to back, across a tick
        {4, 100, 0, 0},            // or within one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serial::gatherRestMs(c.gatherMs, c.bytesRead, c.msSincePreviousRead), c.restMs)
            << c.bytesRead << " bytes " << c.msSincePreviousRead << " ms after the last read";
    }
}

TEST_F(PortReaderTest, GathersASlowStreamAndRestsLessAsItGrowsFaster) {
    gatherMs = 4;
    start();
    fake.queueInput("line\n");
    ASSERT_TRUE(fake.waitUntilReaderParked());
    fake.queueInput("line\n");
    fake.advanceClock(4);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    fake.queueInput(std::string(2048, 'x'));
    fake.advanceClock(4);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    fake.queueInput(std::string(4096, 'x'));
    fake.advanceClock(1);
    ASSERT_TRUE(fake.waitUntilReaderParked());
    // Two lines rest the full 4 ms, then 2048 bytes after 4 ms give 1024 * 3 / 2048, so 1. The
    // 4096 bytes that follow after 1 ms give 0, which adds no sleep though a fourth chunk arrives.
    EXPECT_EQ(fake.sleeps(), (std::vector<uint32_t>{4, 4, 1}));
    EXPECT_EQ(sink.chunks().size(), 4u);
}

}  // namespace
