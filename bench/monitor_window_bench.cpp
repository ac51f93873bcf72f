// The CPU cost of the monitor window, headless (NewFrame, the window, Render; no
// GL), with the history full of wrapped lines while a device streams at 2,000,000
// baud, and of the receive step alone absorbing that stream. The link's reader reads
// on its own thread, outside the time measured.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gui/window/monitor_state.h"
#include "gui/window/monitor_window.h"
#include "gui/window/receive_history.h"
#include "serial/link/use_serial.h"
#include "serial/ports/port_directory.h"
#include "serial/transports/system_ports.h"

namespace {

// 2,000,000 baud at ten bits a byte, shown at 60 frames a second.
constexpr uint32_t kBytesPerSecond = 200000;
constexpr uint32_t kFramesPerSecond = 60;
constexpr uint32_t kBytesPerFrame = (kBytesPerSecond + kFramesPerSecond - 1) / kFramesPerSecond;

// Lines long enough to wrap in the history panel.
std::string deviceText() {
    std::string text;
    for (int line = 0; line < 40; ++line) {
        text += "t=" + std::to_string(100000 + line) +
                " temperature=21.5C humidity=40.2% pressure=1013.2hPa voltage=3.30V current=0.125A"
                " status=OK sequence=" + std::to_string(line * 7919) + " checksum=0x5A3C\n";
    }
    return text;
}

// A device that never stops sending; arrive() makes bytes wait on its one port, and
// the link's reader wakes for them as it would for a real port.
class StreamingDevice : public serial::SystemServices, public serial::SystemPorts, public serial::PortDirectory {
public:
    void arrive(uint32_t bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_ += bytes;
        }
        changed_.notify_all();
    }
    // Until the reader has read what arrived, handed it over and waits again.
    void waitUntilHandedOver() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ == 0 && readerWaiting_; });
    }

    serial::PortHandle openExclusive(const std::string&) override { return 3; }
    bool close(serial::PortHandle) override { return true; }
    bool readLineSettings(serial::PortHandle, serial::LineSettings&) override { return true; }
    bool applyLineSettings(serial::PortHandle, const serial::LineSettings&) override { return true; }
    bool applyTimeouts(serial::PortHandle, const serial::Timeouts&) override { return true; }
    void purge(serial::PortHandle) override {}
    bool countWaitingBytes(serial::PortHandle, uint32_t& waiting) override {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting = waiting_;
        return true;
    }
    bool read(serial::PortHandle, void* buffer, uint32_t count, uint32_t& bytesRead) override {
        std::lock_guard<std::mutex> lock(mutex_);
        char* out = static_cast<char*>(buffer);
        bytesRead = std::min(count, waiting_);
        for (uint32_t copied = 0; copied < bytesRead;) {
            const uint32_t run = std::min<uint32_t>(bytesRead - copied, static_cast<uint32_t>(text_.size() - offset_));
            std::memcpy(out + copied, text_.data() + offset_, run);
            copied += run;
            offset_ = (offset_ + run) % text_.size();
        }
        waiting_ -= bytesRead;
        return true;
    }
    serial::WriteOutcome write(serial::PortHandle, const void*, uint32_t length, serial::ReaderWake&,
                               uint32_t& written) override {
        written = length;
        return serial::WriteOutcome::Done;
    }
    uint32_t lastErrorCode() override { return 0; }
    uint32_t currentErrorCode() override { return 0; }
    serial::OpenRefusal refusalOf(uint32_t) override { return serial::OpenRefusal::Other; }
    bool setModemLines(serial::PortHandle, bool, bool) override { return true; }
    bool offersOneAndHalfStopBits() const override { return false; }
    std::string errorText(uint32_t) override { return std::string(); }
    void sleepMs(uint32_t) override {}
    std::unique_ptr<serial::ReaderWake> makeReaderWake() override { return std::make_unique<Wake>(*this); }
    serial::InputWait awaitInput(serial::PortHandle, serial::ReaderWake& wake, uint32_t, std::string&) override {
        std::unique_lock<std::mutex> lock(mutex_);
        readerWaiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return waiting_ > 0 || static_cast<Wake&>(wake).signalled; });
        readerWaiting_ = false;
        return static_cast<Wake&>(wake).signalled ? serial::InputWait::Woken : serial::InputWait::Ready;
    }
    bool pauseUnlessWoken(serial::ReaderWake& wake, uint32_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return !static_cast<Wake&>(wake).signalled;
    }
    uint64_t nowMs() override { return 0; }
    bool meansDeviceGone(uint32_t) override { return false; }
    bool enumerate(std::vector<serial::EnumeratedDevice>& devices, uint32_t&) override {
        devices = {{true, "Streaming device (COM1)", 0}};
        return true;
    }

private:
    class Wake : public serial::ReaderWake {
    public:
        explicit Wake(StreamingDevice& device) : device_(device) {}
        void signal() override {
            {
                std::lock_guard<std::mutex> lock(device_.mutex_);
                signalled = true;
            }
            device_.changed_.notify_all();
        }
        bool signalled = false;  // under the device's lock

    private:
        StreamingDevice& device_;
    };

    const std::string text_ = deviceText();
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t offset_ = 0;
    uint32_t waiting_ = 0;
    bool readerWaiting_ = false;
};

// The device connected on a link of its own, the history full; the console kept quiet.
class StreamingLink {
public:
    StreamingLink() : savedOut_(std::cout.rdbuf(quiet_.rdbuf())), savedErr_(std::cerr.rdbuf(quiet_.rdbuf())) {
        link_.connect("COM1", 2000000);
        deliver(4 * kTextCapacity);
        receiveStep(state_);
    }
    ~StreamingLink() {
        std::cout.rdbuf(savedOut_);
        std::cerr.rdbuf(savedErr_);
    }

    // Bytes arrive at the port and the reader hands them over, ready for the next
    // receive step.
    void deliver(uint32_t bytes) {
        if (bytes == 0) return;
        device_.arrive(bytes);
        device_.waitUntilHandedOver();
    }
    MonitorState& state() { return state_; }

private:
    std::ostringstream quiet_;
    std::streambuf* savedOut_;
    std::streambuf* savedErr_;
    StreamingDevice device_;
    useSerial link_{device_};
    MonitorState state_{link_};
};

// A GUI context as the program sets it up, without backends.
class HeadlessContext {
public:
    HeadlessContext() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.FontGlobalScale = 2.0f;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / kFramesPerSecond;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::StyleColorsDark();
    }
    ~HeadlessContext() { ImGui::DestroyContext(); }

    void frame(MonitorState& state) {
        ImGui::NewFrame();
        drawMonitorWindow(state);
        ImGui::Render();
    }
};

void MonitorFrame(benchmark::State& run) {
    const auto arriving = static_cast<uint32_t>(run.range(0));
    StreamingLink link;
    HeadlessContext gui;
    for (int warmUp = 0; warmUp < 3; ++warmUp) gui.frame(link.state());
    for (auto _ : run) {
        // The reader's part runs on its own thread, outside the frame's time.
        run.PauseTiming();
        link.deliver(arriving);
        run.ResumeTiming();
        gui.frame(link.state());
    }
    if (link.state().historyLength < kHistoryMaxLength - 200) run.SkipWithError("the history is not full");
    if (arriving > 0) run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * arriving);
}
BENCHMARK(MonitorFrame)->ArgName("bytesPerFrame")->Arg(0)->Arg(kBytesPerFrame);

// One frame's share of the stream; 60 of these absorb one second of it.
void ReceiveStep(benchmark::State& run) {
    StreamingLink link;
    for (auto _ : run) {
        run.PauseTiming();
        link.deliver(kBytesPerFrame);
        run.ResumeTiming();
        receiveStep(link.state());
        benchmark::DoNotOptimize(link.state().historyText);
    }
    run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * kBytesPerFrame);
}
BENCHMARK(ReceiveStep);

}  // namespace
