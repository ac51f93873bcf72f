// The device's end of a socat pty pair, held open the way a device's firmware sees
// its line: raw, so that every byte passes unchanged both ways.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

class DeviceEnd {
public:
    explicit DeviceEnd(const std::string& path);
    ~DeviceEnd();
    DeviceEnd(const DeviceEnd&) = delete;
    DeviceEnd& operator=(const DeviceEnd&) = delete;

    // The open end, or -1 when it did not open.
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // False when the line has not taken every byte within timeoutMs.
    bool writeAll(const std::string& bytes, int timeoutMs);
    // What arrives until at least count bytes have come or timeoutMs has passed;
    // bytes that come with the last of them are kept, so an extra byte shows.
    std::string receive(size_t count, int timeoutMs);

private:
    int fd_ = -1;
};

}  // namespace test_support
