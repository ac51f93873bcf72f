// The opener of every port, chosen at run time from the port's name: a name of
// network_port_name.h's forms opens a network transport (raw TCP or RFC 2217), every
// other name the system's own port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/transports/transport.h"

namespace serial {

class PortOpenerByName : public PortOpener {
public:
    PortOpenerByName(PortOpener& local, SystemServices& services) : local_(local), services_(services) {}

    // A network port's connect ends when stop is signalled.
    std::unique_ptr<Transport> open(const std::string& name, ReaderWake* stop, OpenFailure& failure) override;
    bool offersOneAndHalfStopBits() const override { return local_.offersOneAndHalfStopBits(); }

private:
    std::unique_ptr<Transport> openNetwork(const std::string& name, ReaderWake* stop, OpenFailure& failure);

    PortOpener& local_;
    SystemServices& services_;
    std::atomic<std::intptr_t> nextHandle_{0};
};

}  // namespace serial
