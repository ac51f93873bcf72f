// The history panel's two views drawn headless (NewFrame, the window, Render; no GL):
// the text view of the full 1 KiB history beside the hex view of the newest 64 KiB,
// each with and without timestamps. The hex view is drawn through a list clipper, so
// its 4,096 rows should cost about what a screenful of text does.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "gui/views/full_history.h"
#include "gui/views/hex_dump.h"
#include "gui/window/monitor_state.h"
#include "gui/window/monitor_window.h"
#include "gui/window/receive_history.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"

namespace {

// Lines long enough to wrap, as a sensor board prints them.
std::string deviceLine(int line) {
    return "t=" + std::to_string(100000 + line) +
           " temperature=21.5C humidity=40.2% pressure=1013.2hPa voltage=3.30V current=0.125A status=OK\n";
}

// Connected to a scripted device that has sent 64 KiB more than the hex view shows, in
// reads of 600 bytes 3 ms apart (200,000 B/s); the console kept quiet.
class ReceivedRun {
public:
    ReceivedRun() : savedOut_(std::cout.rdbuf(quiet_.rdbuf())), savedErr_(std::cerr.rdbuf(quiet_.rdbuf())) {
        platform_.addDevice("COM1", "Bench device (COM1)");
        link_.connect("COM1", 2000000);
        std::string text;
        for (int line = 0; text.size() < kHexViewBytes + 1024; ++line) text += deviceLine(line);
        for (size_t at = 0; at < text.size(); at += 600) {
            arrivalMs_ += 3;
            platform_.queueInput(text.substr(at, 600));
            platform_.waitUntilReaderParked();
        }
        receiveStep(state);
    }
    ~ReceivedRun() {
        link_.close();
        std::cout.rdbuf(savedOut_);
        std::cerr.rdbuf(savedErr_);
    }

private:
    std::ostringstream quiet_;
    std::streambuf* savedOut_;
    std::streambuf* savedErr_;
    serial::FakeSerialPlatform platform_;
    std::atomic<int64_t> arrivalMs_{0};
    useSerial link_{platform_, SerialSettings(), [this] {
                        return serial::ArrivalTime{} + std::chrono::milliseconds(arrivalMs_.load());
                    }};

public:
    MonitorState state{link_};
};

// A GUI context as the program sets it up, without backends.
class HeadlessFrames {
public:
    HeadlessFrames() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.FontGlobalScale = 2.0f;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::StyleColorsDark();
    }
    ~HeadlessFrames() { ImGui::DestroyContext(); }

    void frame(MonitorState& state) {
        ImGui::NewFrame();
        drawMonitorWindow(state);
        ImGui::Render();
    }
    void frames(MonitorState& state, int count) {
        for (int i = 0; i < count; ++i) frame(state);
    }
};

void HistoryView(benchmark::State& run) {
    ReceivedRun received;
    received.state.hexView = run.range(0) != 0;
    received.state.showTimestamps = run.range(1) != 0;
    HeadlessFrames gui;
    for (int warmUp = 0; warmUp < 5; ++warmUp) gui.frame(received.state);
    for (auto _ : run) gui.frame(received.state);
    if (received.state.historyLength < kHistoryMaxLength - 200) run.SkipWithError("the history is not full");
    if (received.state.hexView && received.state.hexSpan.end - received.state.hexSpan.first != kHexViewBytes) {
        run.SkipWithError("the hex view does not show 64 KiB");
    }
}
BENCHMARK(HistoryView)->ArgNames({"hex", "timestamps"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

}  // namespace

namespace {

// A store of `bytes` of sensor lines, as the program's store holds them after a long run.
void fillStore(history::HistoryStore& store, uint64_t bytes) {
    const history::Time noon = history::Time{} + std::chrono::hours(12);
    std::string block;
    int line = 0;
    while (store.endOffset() < bytes) {
        block.clear();
        while (block.size() < (1u << 20)) block += deviceLine(line++);
        store.appendReceived(block, noon);
    }
}

// A frame of the full-history view over a store of range(0) MiB, following its end as a
// line arrives in every frame: the cost of a frame should not grow with the store.
void FullHistoryFrame(benchmark::State& run) {
    serial::FakeSerialPlatform platform;
    useSerial link(platform, SerialSettings());
    MonitorState state(link);
    fillStore(state.historyStore, static_cast<uint64_t>(run.range(0)) << 20);
    setFullHistory(state.fullHistory, true);
    HeadlessFrames gui;
    gui.frame(state);
    // Turned on over a full store, the view counts every line's rows once.
    setFullHistory(state.fullHistory, false);
    gui.frame(state);
    setFullHistory(state.fullHistory, true);
    const auto start = std::chrono::steady_clock::now();
    gui.frame(state);
    run.counters["turned on, ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    int line = 0;
    for (auto _ : run) {
        state.historyStore.appendReceived(deviceLine(line++), history::Time{});
        gui.frame(state);
    }
    run.counters["lines"] = static_cast<double>(state.historyStore.lineCount());
}
BENCHMARK(FullHistoryFrame)->ArgName("MiB")->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond);

// Ctrl+F and a word over a full 64 MiB store: the frames until the search has counted it
// all, and the longest of them, which the search's share of each frame bounds.
void FindInFullStore(benchmark::State& run) {
    serial::FakeSerialPlatform platform;
    useSerial link(platform, SerialSettings());
    MonitorState state(link);
    fillStore(state.historyStore, 64ull << 20);
    setFullHistory(state.fullHistory, true);
    HeadlessFrames gui;
    gui.frames(state, 2);
    double longest = 0;
    int frames = 0;
    int mostFrames = 0;
    for (auto _ : run) {
        openFind(state.fullHistory);
        std::snprintf(state.fullHistory.find.pattern, kFindPatternCapacity, "%s", run.range(0) ? "humidity=4[0-9]" : "t=123456");
        state.fullHistory.find.regex = run.range(0) != 0;
        frames = 0;
        do {
            const auto start = std::chrono::steady_clock::now();
            gui.frame(state);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++frames;
        } while (!state.fullHistory.search.scanned(state.historyStore) && frames < 10000);
        mostFrames = std::max(mostFrames, frames);
        run.counters["matches"] = static_cast<double>(state.fullHistory.search.matchCount());
        std::snprintf(state.fullHistory.find.pattern, kFindPatternCapacity, "%s", "");
        gui.frame(state);
    }
    run.counters["frames"] = mostFrames;
    run.counters["longest frame, ms"] = longest;
}
BENCHMARK(FindInFullStore)->ArgName("regex")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
