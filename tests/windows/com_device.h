// The device on the far end of a virtual COM port pair (testkit/wine_sandbox.py), opened with
// the plain Win32 calls: what it writes arrives at the port under test and back.
#pragma once

#include <windows.h>

#include <string>

namespace test_ports {

class ComDevice {
public:
    explicit ComDevice(const std::string& name);
    ~ComDevice();
    ComDevice(const ComDevice&) = delete;
    ComDevice& operator=(const ComDevice&) = delete;

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool writeAll(const std::string& bytes);
    // What arrives until count bytes have come or timeoutMs has passed.
    std::string receive(size_t count, DWORD timeoutMs);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Asks the harness to unplug the pair of port: both ends hang up. False when no
// harness answers (as on Windows, where nothing can pull a real adapter out).
bool unplugPair(const std::string& port, DWORD timeoutMs);

}  // namespace test_ports
