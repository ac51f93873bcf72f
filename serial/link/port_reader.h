// The reader's work on one open port: it sleeps until bytes arrive, reads what is
// waiting and hands it to its sink, until it is stopped or the device has gone. It
// knows the port only as a transport and the taker only as a sink.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "serial/link/arrival_time.h"
#include "serial/link/byte_sink.h"
#include "serial/transports/transport.h"

namespace serial {

class PortReader {
public:
    // name: the port as the user gave it, for the console lines. gatherMs: the longest
    // the reader lets bytes gather after each read (0: not at all), read anew each time.
    PortReader(Transport& port, ReaderWake& wake, SystemServices& services, ByteSink& sink, const std::string& name,
               const std::atomic<uint32_t>& gatherMs, ArrivalClock arrivalClock)
        : port_(port),
          wake_(wake),
          services_(services),
          sink_(sink),
          name_(name),
          gatherMs_(gatherMs),
          arrivalClock_(std::move(arrivalClock)) {}

    enum class End { Stopped, DeviceGone };
    End run();

private:
    enum class ReadOutcome {
        Done,
        StatusFailed,  // after its line and its pause
        ReadFailed,
        DeviceGone,
        Stopped,
    };
    // Appends what waits on the port to received: the status query, then the read. A
    // failed status query writes its line and pauses 500 ms; a failed read its line.
    ReadOutcome readData(std::string& received);
    // The rest after a read of bytesRead, by the stream's rate since the last one.
    uint32_t nextGatherRest(size_t bytesRead);

    Transport& port_;
    ReaderWake& wake_;
    SystemServices& services_;
    ByteSink& sink_;
    const std::string& name_;
    const std::atomic<uint32_t>& gatherMs_;
    ArrivalClock arrivalClock_;
    std::optional<uint64_t> previousReadMs_;
};

}  // namespace serial
