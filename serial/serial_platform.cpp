/*
 * Holds the one process-wide choice of platform; the installed object is borrowed, so its owner
 * must outlive its use.
 */
#include "serial/serial_platform.h"

namespace serial {
namespace {

SerialPlatform* installedPlatform = nullptr;

}  // namespace

SerialPlatform& activePlatform() { return installedPlatform != nullptr ? *installedPlatform : systemPlatform(); }

void installPlatform(SerialPlatform* platform) { installedPlatform = platform; }

}  // namespace serial
