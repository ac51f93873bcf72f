// A test with the scripted platform installed: one device, "Fake Port (COM1)", and
// the link's shared state and the port list fresh before and after.
#pragma once

#include <gtest/gtest.h>

#include "console_capture.h"
#include "serial/port_list.h"
#include "serial/serial_platform_fake.h"
#include "serial/use_serial.h"

class FakeLinkTest : public testing::Test {
protected:
    FakeLinkTest() {
        resetLink();
        platform.addDevice("COM1", "Fake Port (COM1)");
    }
    ~FakeLinkTest() override { resetLink(); }

    static void resetLink() {
        useSerial::linkState = SerialLinkState();
        com_ports_list.clear();
    }

    // Opens COM1 directly; its console line is not part of any test.
    void connectLink() {
        test_support::ConsoleCapture quiet;
        useSerial().connect("COM1", 9600);
        ASSERT_TRUE(useSerial::linkState.connected) << quiet.err();
    }

    serial::FakeSerialPlatform platform;
    serial::ScopedPlatform installed{platform};
};
