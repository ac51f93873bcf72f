#include "serial/serial_platform.h"

#include "serial/serial_platform_linux.h"

namespace serial {
namespace {

SerialPlatform* installedPlatform = nullptr;

SerialPlatform& systemPlatform() {
    static LinuxSerialPlatform platform;
    return platform;
}

}  // namespace

SerialPlatform& activePlatform() { return installedPlatform != nullptr ? *installedPlatform : systemPlatform(); }

void installPlatform(SerialPlatform* platform) { installedPlatform = platform; }

}  // namespace serial
