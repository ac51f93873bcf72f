// What the system's reader wake is made of, for the other waits that must end on it
// too (a network port's): an eventfd on POSIX, an event handle on Windows.
#pragma once

#include "serial/transports/serial_platform.h"

namespace serial {

#ifdef _WIN32
void* wakeEvent(ReaderWake& wake);
#else
int wakeDescriptor(ReaderWake& wake);
#endif

}  // namespace serial
