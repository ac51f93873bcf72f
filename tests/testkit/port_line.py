"""What the monitor set on the line of a pty, read back as the kernel holds it."""

import fcntl
import os
import struct

# struct termios2 from asm/termbits.h on x86_64, read with TCGETS2.
TCGETS2 = 0x802C542A
TERMIOS2 = struct.Struct("IIIIB19sII")
CSIZE, CS7, PARENB, CSTOPB, CRTSCTS = 0o60, 0o40, 0o400, 0o100, 0o20000000000


def _termios2(path):
    """The terminal at path as the kernel holds it (root opens past TIOCEXCL)."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return TERMIOS2.unpack(fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2.size)))
    finally:
        os.close(fd)


def port_rate(path):
    """The output rate."""
    return _termios2(path)[-1]


def control_flags(path):
    """c_cflag."""
    return _termios2(path)[2]
