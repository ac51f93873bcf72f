/*
 * Reads and sets a serial descriptor's line through the termios2 ioctls, which carry the speed as
 * a plain number rather than one of the fixed B constants. Both entry points return 0 or an errno
 * value. Applying starts from the descriptor's current state, changes a local copy step by step,
 * writes it in one call and reads it back to see what the driver took.
 */
#include "serial/termios2_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace serial {
namespace {

// The setters and readers below exchange these numbers with LineSettings, so changing one changes
// what a caller's settings mean.
enum Parity : uint8_t { kNone = 0, kOdd = 1, kEven = 2, kMark = 3, kSpace = 4 };
enum StopBits : uint8_t { kOne = 0, kOneAndHalf = 1, kTwo = 2 };

bool setDataBits(termios2& line, uint8_t byteSize) {
    tcflag_t size = 0;
    switch (byteSize) {
        case 5: size = CS5; break;
        case 6: size = CS6; break;
        case 7: size = CS7; break;
        case 8: size = CS8; break;
        default: return false;
    }
    // The size is a field of several bits, so the old one must be cleared first: in the generic
    // Linux layout CS6 (0x10) left under CS7 (0x20) would read as CS8 (0x30).
    line.c_cflag = (line.c_cflag & ~CSIZE) | size;
    return true;
}

bool setParity(termios2& line, uint8_t parity) {
    line.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
        case kNone: return true;
        case kOdd: line.c_cflag |= PARENB | PARODD; return true;
        case kEven: line.c_cflag |= PARENB; return true;
        // CMSPAR fixes the parity bit instead of computing it, and PARODD then picks its value:
        // set for mark (1), clear for space (0).
        case kMark: line.c_cflag |= PARENB | CMSPAR | PARODD; return true;
        case kSpace: line.c_cflag |= PARENB | CMSPAR; return true;
        default: return false;
    }
}

bool setStopBits(termios2& line, uint8_t stopBits) {
    switch (stopBits) {
        case kOne: line.c_cflag &= ~CSTOPB; return true;
        case kTwo: line.c_cflag |= CSTOPB; return true;
        default: return false;  // one and a half has no termios form
    }
}

void setExactRate(termios2& line, uint32_t rate) {
    // A leftover rate constant would mix with BOTHER: in the generic layout B9600 (octal 15) with
    // BOTHER (octal 10000) gives octal 10015, which is B3000000.
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = rate;
    line.c_ospeed = rate;
}

// Bytes pass unchanged: no line editing, echo, signals, CR/LF translation, parity
// marking or XON/XOFF, which would swallow 0x11 and 0x13.
void makeRaw(termios2& line) {
    line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INPCK | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF |
                      IXANY | IMAXBEL);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ISIG | IEXTEN);
    line.c_cflag |= CLOCAL | CREAD;
    // With both at 0 a read returns at once with whatever is there, even nothing, so waiting for
    // input has to happen outside read.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
}

uint8_t dataBitsOf(const termios2& line) {
    switch (line.c_cflag & CSIZE) {
        case CS5: return 5;
        case CS6: return 6;
        case CS7: return 7;
        default: return 8;
    }
}

uint8_t parityOf(const termios2& line) {
    if (!(line.c_cflag & PARENB)) return kNone;
    const bool odd = line.c_cflag & PARODD;
    if (line.c_cflag & CMSPAR) return odd ? kMark : kSpace;
    return odd ? kOdd : kEven;
}

}  // namespace

int readTermiosLine(int fd, LineSettings& settings) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return errno;
    settings.baudRate = line.c_ospeed;
    settings.byteSize = dataBitsOf(line);
    settings.parity = parityOf(line);
    settings.stopBits = (line.c_cflag & CSTOPB) ? kTwo : kOne;
    return 0;
}

int applyTermiosLine(int fd, const LineSettings& settings) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return errno;
    // A rate of 0 would hang the line up rather than set a speed.
    if (settings.baudRate == 0 || !setDataBits(line, settings.byteSize) || !setParity(line, settings.parity) ||
        !setStopBits(line, settings.stopBits)) {
        return EINVAL;
    }
    setExactRate(line, settings.baudRate);
    makeRaw(line);
    if (ioctl(fd, TCSETS2, &line) != 0) return errno;

    // A driver may accept the call and still settle on another speed or size, so success is judged
    // by what it reports now. The speed must match exactly: 115200 asked and 115207 reported is
    // EINVAL.
    termios2 taken{};
    if (ioctl(fd, TCGETS2, &taken) != 0) return errno;
    if (taken.c_ospeed != settings.baudRate || (taken.c_cflag & CSIZE) != (line.c_cflag & CSIZE)) return EINVAL;
    return 0;
}

}  // namespace serial
