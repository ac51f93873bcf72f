// The serial ports that are there: discovery, apart from opening them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace serial {

// The longest friendly name the link keeps: a 260-byte buffer less its terminating zero.
constexpr size_t kFriendlyNameMaxBytes = 259;

// One present serial device: its friendly name, or the code of the failure to build it.
struct EnumeratedDevice {
    bool hasFriendlyName = false;
    std::string friendlyName;
    uint32_t errorCode = 0;
};

class PortDirectory {
public:
    virtual ~PortDirectory() = default;

    // The present serial devices in listing order; false with the code when the list
    // itself cannot be had.
    virtual bool enumerate(std::vector<EnumeratedDevice>& devices, uint32_t& code) = 0;
};

}  // namespace serial
