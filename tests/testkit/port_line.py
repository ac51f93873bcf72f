"""What the monitor set on the line of a pty, read back as the kernel holds it."""

import fcntl
import os
import struct

# struct termios2 from asm/termbits.h, read with TCGETS2: the rate as the port has it.
TCGETS2 = 0x802C542A
TERMIOS2 = struct.Struct("IIIIB19sII")


def port_rate(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        line = fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2.size))
    finally:
        os.close(fd)
    return TERMIOS2.unpack(line)[-1]
