// The link on the Linux platform as the pty tests drive it (link_watch.h), and the
// count of bytes waiting at a terminal, read past the link.
#pragma once

#include <sys/ioctl.h>

#include <cstdint>

#include "link_watch.h"
#include "serial/transports/serial_platform_linux.h"

namespace test_support {

using ObservedLinuxPlatform = ObservedPlatform<serial::LinuxSerialPlatform>;

// Bytes received and waiting to be read at a terminal's descriptor.
inline uint32_t waitingAt(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 && count > 0 ? static_cast<uint32_t>(count) : 0;
}

}  // namespace test_support
