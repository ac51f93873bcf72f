// The CPU cost of the monitor window, headless (NewFrame, the window, Render; no
// GL), with the history full of wrapped lines while a device streams at 2,000,000
// baud, and of the receive step alone absorbing that stream.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "gui/monitor_state.h"
#include "gui/monitor_window.h"
#include "gui/receive_history.h"
#include "serial/serial_platform.h"
#include "serial/use_serial.h"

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

// A device that never stops sending; arrive() makes bytes wait on its one port.
class StreamingDevice : public serial::SerialPlatform {
public:
    void arrive(uint32_t bytes) { waiting_ += bytes; }

    serial::PortHandle openExclusive(const std::string&) override { return 3; }
    bool close(serial::PortHandle) override { return true; }
    bool readLineSettings(serial::PortHandle, serial::LineSettings&) override { return true; }
    bool applyLineSettings(serial::PortHandle, const serial::LineSettings&) override { return true; }
    bool applyTimeouts(serial::PortHandle, const serial::Timeouts&) override { return true; }
    void purge(serial::PortHandle) override {}
    bool countWaitingBytes(serial::PortHandle, uint32_t& waiting) override {
        waiting = waiting_;
        return true;
    }
    bool read(serial::PortHandle, void* buffer, uint32_t count, uint32_t& bytesRead) override {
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
    bool write(serial::PortHandle, const void*, uint32_t) override { return true; }
    uint32_t lastErrorCode() override { return 0; }
    std::string errorText(uint32_t) override { return std::string(); }
    void sleepMs(uint32_t) override {}
    bool waitForInput(serial::PortHandle, uint32_t) override { return waiting_ > 0; }
    void pauseWatching(serial::PortHandle, uint32_t, const std::function<void()>&) override {}
    uint64_t nowMs() override { return 0; }
    bool meansDeviceGone(uint32_t) override { return false; }
    bool enumerate(std::vector<serial::EnumeratedDevice>& devices) override {
        devices = {{true, "Streaming device (COM1)", 0}};
        return true;
    }

private:
    const std::string text_ = deviceText();
    size_t offset_ = 0;
    uint32_t waiting_ = 0;
};

// The device installed and connected, the history full; the console kept quiet.
class StreamingLink {
public:
    StreamingLink() : savedOut_(std::cout.rdbuf(quiet_.rdbuf())), savedErr_(std::cerr.rdbuf(quiet_.rdbuf())) {
        serial::installPlatform(&device_);
        useSerial::linkState = SerialLinkState();
        useSerial().connect("COM1", 2000000);
        device_.arrive(4 * kTextCapacity);
        receiveStep(state);
    }
    ~StreamingLink() {
        useSerial::linkState = SerialLinkState();
        serial::installPlatform(nullptr);
        std::cout.rdbuf(savedOut_);
        std::cerr.rdbuf(savedErr_);
    }

    StreamingDevice& device() { return device_; }
    MonitorState state;

private:
    std::ostringstream quiet_;
    std::streambuf* savedOut_;
    std::streambuf* savedErr_;
    StreamingDevice device_;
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
    for (int warmUp = 0; warmUp < 3; ++warmUp) gui.frame(link.state);
    for (auto _ : run) {
        link.device().arrive(arriving);
        gui.frame(link.state);
    }
    if (link.state.historyLength < kHistoryMaxLength - 200) run.SkipWithError("the history is not full");
    if (arriving > 0) run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * arriving);
}
BENCHMARK(MonitorFrame)->ArgName("bytesPerFrame")->Arg(0)->Arg(kBytesPerFrame);

// One frame's share of the stream; 60 of these absorb one second of it.
void ReceiveStep(benchmark::State& run) {
    StreamingLink link;
    for (auto _ : run) {
        link.device().arrive(kBytesPerFrame);
        receiveStep(link.state);
        benchmark::DoNotOptimize(link.state.historyText);
    }
    run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * kBytesPerFrame);
}
BENCHMARK(ReceiveStep);

}  // namespace
