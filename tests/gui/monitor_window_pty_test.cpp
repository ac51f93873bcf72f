// The monitor window on a real pseudo-terminal through the Linux platform: what
// the device end receives for each end-of-line choice, and what it sends back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "device_end.h"
#include "headless_gui.h"
#include "serial/ports/port_list.h"
#include "serial/transports/serial_platform_linux.h"
#include "serial/link/use_serial.h"
#include "socat_pair.h"
#include "temp_dir.h"

namespace {

using test_support::ConsoleCapture;

// Runs the window's frames over a pseudo-terminal pair made by socat, with the test holding the
// far end as the device. The fixture builds platform, link, state and gui on top of one another,
// draws two frames and only then connects. One test types lines and compares the bytes that reach
// the device, the console and the recorded pauses; the other writes from the device and draws
// frames until the history has the text. Waiting is bounded at five seconds, so that a lost byte
// ends in a failed comparison.
constexpr int kPatienceMs = 5000;

// An empty sysfs, so that the first frame lists nothing of the machine's own ports,
// and the window's pauses recorded instead of waited out. The reader's short rests
// keep their real length: they are not the window's.
serial::LinuxPlatformConfig configFor(const std::string& sysRoot, std::vector<uint32_t>& sleeps) {
    // mkdir makes one level at a time, so the parent has to come first.
    mkdir((sysRoot + "/class").c_str(), 0700);
    mkdir((sysRoot + "/class/tty").c_str(), 0700);
    serial::LinuxPlatformConfig config;
    config.sysRoot = sysRoot;
    // Taken on the thread that builds the fixture, which is also the one that draws the frames.
    // Only that thread appends to sleeps, so the vector needs no lock although the reader calls
    // the same function.
    const std::thread::id window = std::this_thread::get_id();
    config.sleep = [&sleeps, window](uint32_t ms) {
        if (std::this_thread::get_id() == window) {
            sleeps.push_back(ms);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    };
    return config;
}

class MonitorWindowOnPty : public testing::Test {
protected:
    // Google Test's fatal assertions cannot be used in a constructor, hence the exceptions. The
    // console is cleared last, which keeps the listing and the connecting out of the text the
    // tests compare.
    MonitorWindowOnPty() {
        if (!pair_.ready()) throw std::runtime_error("socat made no pty pair: " + pair_.log());
        if (!device_.isOpen()) throw std::runtime_error("the device end does not open");
        gui.frames(2);
        link_.connect(pair_.portPath(), 115200);
        console.clear();
    }

    // The port list is a global that outlives the fixture; the next test must not start with this
    // one's entries.
    ~MonitorWindowOnPty() override { com_ports_list.clear(); }

    // The click is needed: Enter commits only from a field that was clicked.
    void commitByEnter(int eolIndex, const std::string& text) {
        state.eolIndex = eolIndex;
        gui.click(gui.monitorId("##KeyboardInput"));
        gui.type(text);
        gui.pressKey(ImGuiKey_Enter);
    }

    // The order of these members matters, as each is built from one above it: the pair from the
    // directory, the device from the pair, the platform with a reference to sleeps, then link,
    // state and gui. They are destroyed in reverse, so no reference outlives what it points to.
    test_support::TempDir ptyDir_;
    test_support::SocatPair pair_{ptyDir_.path()};
    test_support::DeviceEnd device_{pair_.devicePath()};
    test_support::TempDir sysRoot_;
    std::vector<uint32_t> sleeps;
    serial::LinuxSerialPlatform platform_{configFor(sysRoot_.path(), sleeps)};
    useSerial link_{platform_};
    MonitorState state{link_};
    HeadlessGui gui{state};
    ConsoleCapture console;
};

TEST_F(MonitorWindowOnPty, DeviceReceivesTheLineWithEachEndOfLine) {
    ASSERT_TRUE(link_.snapshot().connected);
    // Indexed by eolIndex, so the order has to match the window's end-of-line choices.
    const char* suffixes[] = {"", "\n", "\r", "\r\n"};
    std::string expectedBytes;
    std::string expectedConsole;
    std::string previous;
    for (int eolIndex = 0; eolIndex < 4; ++eolIndex) {
        const std::string line = "line" + std::to_string(eolIndex) + suffixes[eolIndex];
        commitByEnter(eolIndex, "line" + std::to_string(eolIndex));
        expectedBytes += line;
        expectedConsole += "Before concatenation: " + previous + "\nAfter concatenation: " + line +
                           "\nSending input over serial\n";
        // The next "Before concatenation" shows this line with its ending: in the second round it
        // is "line0", in the third "line1" and a newline.
        previous = line;
    }
    // "Send" adds its text alone: anything sent in between would show before it.
    gui.click(gui.monitorId("##KeyboardInput"));
    gui.type("end");
    gui.click(gui.monitorId("Send"));
    expectedBytes += "end";
    expectedConsole += "Send button pressed\nSending input over serial\n";
    // 27 bytes in all: 5, 6, 6 and 7 for the four lines, 3 for "end", which has no ending although
    // eolIndex is still 3.
    EXPECT_EQ(device_.receive(expectedBytes.size(), kPatienceMs), expectedBytes);
    EXPECT_EQ(console.out(), expectedConsole);
    // Two pauses for the whole run: five sends do not add one each.
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{500, 1000}));
}

TEST_F(MonitorWindowOnPty, WhatTheDeviceSendsShowsInTheHistory) {
    ASSERT_TRUE(link_.snapshot().connected);
    ASSERT_TRUE(device_.writeAll("sensor: 42\r\n", kPatienceMs));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const std::string expected = "Serial monitor loaded correctly. \nsensor: 42\r\n";
    while (std::string(state.historyText) != expected && std::chrono::steady_clock::now() < deadline) gui.frame();
    EXPECT_EQ(std::string(state.historyText), expected);
    // Text that has reached the history is drawn from the following frame on.
    gui.frame();
    EXPECT_NE(gui.glyphsDrawnBy(gui.historyWindow()).find("sensor:42"), std::string::npos);
}

}  // namespace
