// A link of the test's own on the scripted platform, with the means to wait until its
// reader has done what it can and to take what it handed over.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"
#include "serial/fake/serial_platform_fake.h"
#include "serial/link/use_serial.h"

namespace test_support {

// Everything the link has handed over so far, once its reader is parked.
inline std::string takeAll(serial::FakeSerialPlatform& fake, useSerial& link) {
    EXPECT_TRUE(fake.waitUntilReaderParked()) << "the reader never came to rest";
    ReceivedBytes taken;
    link.takeReceived(taken);
    std::string bytes;
    for (const auto& chunk : taken.chunks) bytes += chunk.bytes;
    return bytes;
}

inline void connectQuietly(useSerial& link, const std::string& name, int baudRate = 9600) {
    ConsoleCapture quiet;
    link.connect(name, baudRate);
    ASSERT_TRUE(link.snapshot().connected) << quiet.err() << quiet.out();
}

}  // namespace test_support
