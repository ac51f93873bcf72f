// A test with a link of its own on the scripted platform: one device, "Fake Port
// (COM1)", and the port list fresh before and after.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "console_capture.h"
#include "serial/ports/port_list.h"
#include "serial/fake/serial_platform_fake.h"
#include "gui/window/monitor_state.h"
#include "serial/link/use_serial.h"

class FakeLinkTest : public testing::Test {
protected:
    FakeLinkTest() {
        com_ports_list.clear();
        platform.addDevice("COM1", "Fake Port (COM1)");
    }
    ~FakeLinkTest() override { com_ports_list.clear(); }

    // Opens COM1 directly; its console line is not part of any test.
    void connectLink() {
        test_support::ConsoleCapture quiet;
        link.connect("COM1", 9600);
        ASSERT_TRUE(link.snapshot().connected) << quiet.err();
        settle();
    }
    // What the writer has written once everything sent so far is.
    std::string sent() {
        EXPECT_TRUE(link.waitUntilSent()) << "the writer never finished";
        return platform.written();
    }
    // Until the link's reader has taken what waits and rests.
    void settle() { ASSERT_TRUE(platform.waitUntilReaderParked()) << "the reader never came to rest"; }

    serial::FakeSerialPlatform platform;
    // The reader's arrival times: noon (UTC: 12:00:00.000) plus arrivalMs; below zero the
    // system clock's.
    std::atomic<int64_t> arrivalMs{-1};
    useSerial link{platform, SerialSettings(), [this] {
                       if (arrivalMs < 0) return std::chrono::system_clock::now();
                       const auto sinceNoon = std::chrono::milliseconds(arrivalMs.load());
                       return serial::ArrivalTime{} + std::chrono::hours(12) + sinceNoon;
                   }};
};

// A window's state for tests that need no link of their own.
struct StandaloneState {
    serial::FakeSerialPlatform platform;
    useSerial link{platform};
    MonitorState state{link};
};
