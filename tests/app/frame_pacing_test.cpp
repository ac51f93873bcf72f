// The frame loop's pacing against a burst that ends at any moment: the newest
// text is drawn within a frame period, with no event needed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "app/frame_pacing.h"
#include "app/frame_schedule.h"
#include "console_capture.h"
#include "gui/window/receive_history.h"
#include "gui/window/monitor_state.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"

namespace {

constexpr double kRefresh = 1.0 / 60;
constexpr int kBursts = 1000;
// Longer than any wake the reader holds back; only a stale frame waits it out.
constexpr auto kWakeGrace = std::chrono::seconds(2);

// The moments of the loop at which the device may send.
enum class Moment { BeforeWait, AfterWait, BeforePanel, AfterPanel, AfterFrame };

// A window whose clock moves only in its waits (the reader's with it), a device that sends the bursts'
// lines at random moments, and a record of what each frame showed.
class BurstHost : public FrameLoopHost {
public:
    BurstHost(MonitorState& state, serial::FakeSerialPlatform& platform, unsigned seed)
        : state_(state), platform_(platform), random_(seed) {}

    void wake() {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        wakeChanged_.notify_all();
    }

    bool ending() override { return ended_; }
    bool iconified() override { return false; }
    double now() override { return clock_; }
    void wait(double seconds) override {
        maybeSend(Moment::BeforeWait);
        if (seconds == FrameSchedule::kNever) {
            waitForEvent();
        } else {
            clock_ += seconds;
            platform_.advanceClock(static_cast<uint64_t>(seconds * 1000) + 1);
            // A rest of the reader's that ended in this wait reads what came
            // meanwhile before the wait is over, as it would in real time.
            ASSERT_TRUE(platform_.waitUntilReaderParked()) << "the reader never came to rest";
            takeWake();
        }
        maybeSend(Moment::AfterWait);
    }
    bool takeEventsSeen() override { return false; }
    void drawFrame() override {
        maybeSend(Moment::BeforePanel);
        shown_ = std::string(state_.historyText, state_.historyLength);
        if (!lastSent_.empty() && endsWith(shown_, lastSent_) && sentAt_ >= 0) {
            worstDelay_ = std::max(worstDelay_, clock_ - sentAt_);
            sentAt_ = -1;
        }
        maybeSend(Moment::AfterPanel);
        receiveStep(state_);
        maybeSend(Moment::AfterFrame);
    }
    bool inputGoesOn() override { return false; }
    double secondsUntilTimedChange() override { return FrameSchedule::kNever; }

    int burstsDone() const { return burstsDone_; }
    bool stale() const { return stale_; }
    double worstDelay() const { return worstDelay_; }
    const std::string& shown() const { return shown_; }
    const std::string& lastSent() const { return lastSent_; }

private:
    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    // The device's next line, at this moment or not; a new burst only while the
    // loop waits with nothing due.
    void maybeSend(Moment) {
        if (linesLeft_ == 0 || std::uniform_int_distribution<int>(0, 2)(random_) != 0) return;
        send();
    }
    void send() {
        ++lineCount_;
        lastSent_ = "burst " + std::to_string(burstsDone_) + " line " + std::to_string(lineCount_) + "\n";
        --linesLeft_;
        sentAt_ = clock_;
        platform_.queueInput(lastSent_);
        ASSERT_TRUE(platform_.waitUntilReaderParked()) << "the reader never came to rest";
    }

    void takeWake() {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = false;
    }

    // What a wait without time-out meets: the device's next line, a new burst
    // once the last one shows, or a wake-up the reader held back. None: the
    // window sleeps for good with text it has not drawn.
    void waitForEvent() {
        if (linesLeft_ > 0) {
            send();
        } else if (endsWith(shown_, lastSent_)) {
            if (++burstsDone_ == kBursts) {
                ended_ = true;
                return;
            }
            linesLeft_ = std::uniform_int_distribution<int>(1, 12)(random_);
            clock_ += std::uniform_real_distribution<double>(0, 0.2)(random_);
            send();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        const auto until = std::chrono::steady_clock::now() + kWakeGrace;
        while (!woken_ && std::chrono::steady_clock::now() < until) {
            // The reader's held wake is due by the fake's clock and by real time.
            lock.unlock();
            platform_.advanceClock(5);
            lock.lock();
            wakeChanged_.wait_for(lock, std::chrono::milliseconds(1));
        }
        if (!woken_) {
            stale_ = true;
            ended_ = true;
        }
        woken_ = false;
        clock_ += 0.001;
    }

    MonitorState& state_;
    serial::FakeSerialPlatform& platform_;
    std::mt19937 random_;
    double clock_ = 0;
    bool ended_ = false;
    bool stale_ = false;
    int burstsDone_ = 0;
    int linesLeft_ = 0;
    int lineCount_ = 0;
    std::string lastSent_;
    double sentAt_ = -1;
    double worstDelay_ = 0;
    std::string shown_;
    std::mutex mutex_;
    std::condition_variable wakeChanged_;
    bool woken_ = false;
};

TEST(FramePacing, EveryBurstEndsOnScreenWithinAFramePeriod) {
    serial::FakeSerialPlatform platform;
    platform.addDevice("COM1", "Fake Port (COM1)");
    useSerial link(platform);
    MonitorState state(link);
    const unsigned seed = std::random_device()();
    BurstHost host(state, platform, seed);
    // Wakes held back as the window's are, a few milliseconds.
    link.setReceiveWake([&host] { host.wake(); }, std::chrono::milliseconds(3));
    {
        test_support::ConsoleCapture quiet;
        link.connect("COM1", 9600);
        ASSERT_TRUE(link.snapshot().connected) << quiet.err();
    }
    ASSERT_TRUE(platform.waitUntilReaderParked());

    runFrames(host, state, kRefresh);

    EXPECT_FALSE(host.stale()) << "after " << host.burstsDone() << " bursts the window slept showing\n"
                               << host.shown() << "\nwithout the newest line " << host.lastSent() << "(seed " << seed
                               << ")";
    EXPECT_EQ(host.burstsDone(), kBursts);
    EXPECT_LE(host.worstDelay(), kContentPeriod + kRefresh);
    link.close();
}

}  // namespace
