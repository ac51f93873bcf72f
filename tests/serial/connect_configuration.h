// What connect asks of the platform for a port it has opened: the chosen rate, 8N1,
// and read and write time-outs of 5000 ms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "serial/fake/serial_platform_fake.h"

inline testing::AssertionResult configuredAsConnectDoes(const serial::FakeSerialPlatform& fake, uint32_t rate) {
    const serial::LineSettings& line = fake.appliedLineSettings();
    const serial::Timeouts& timeouts = fake.appliedTimeouts();
    if (line.baudRate != rate || line.byteSize != 8 || line.parity != 0 || line.stopBits != 0) {
        return testing::AssertionFailure() << "line " << line.baudRate << " " << int(line.byteSize) << "/"
                                           << int(line.parity) << "/" << int(line.stopBits);
    }
    if (timeouts.readIntervalMs != 5000 || timeouts.readTotalConstantMs != 5000 ||
        timeouts.writeTotalConstantMs != 5000) {
        return testing::AssertionFailure() << "time-outs " << timeouts.readIntervalMs << "/"
                                           << timeouts.readTotalConstantMs << "/" << timeouts.writeTotalConstantMs;
    }
    return testing::AssertionSuccess();
}
