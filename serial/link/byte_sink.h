// Where a port's reader hands what it read, as pyserial's ReaderThread hands bytes to
// its protocol: the reader knows nothing of who takes them (the window's hand-over, a
// log, a test).
#pragma once

#include <cstdint>
#include <string>

#include "serial/link/arrival_time.h"

namespace serial {

class ByteSink {
public:
    virtual ~ByteSink() = default;

    // The bytes of one read, and when they arrived.
    virtual void give(std::string bytes, ArrivalTime arrived) = 0;
    // How long the reader may sleep before the sink has work that is due by time;
    // kWaitForever when it has none.
    virtual uint32_t msUntilDue() const = 0;
    // That time has come.
    virtual void due() = 0;
};

}  // namespace serial
