/*
 * Translates between LineSettings and a Linux terminal's termios2 structure, by ioctl calls on a
 * descriptor that the caller keeps open. Reading decodes the flags into the same constants that
 * applying accepts. Applying edits a local copy of the terminal's current settings, writes it in
 * one step, then reads it back and compares the two. Nothing is kept between calls, and failures
 * come back as errno values.
 */
#include "serial/transports/termios2_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace serial {
namespace {

constexpr tcflag_t kFramingFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kSoftwareFlowFlags = IXON | IXOFF;
constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

bool setDataBits(termios2& line, uint8_t byteSize) {
    tcflag_t size = 0;
    switch (byteSize) {
        case 5: size = CS5; break;
        case 6: size = CS6; break;
        case 7: size = CS7; break;
        case 8: size = CS8; break;
        default: return false;
    }
    // CSIZE is a field of several bits, not a flag, so it is emptied first: CS7 laid over CS8
    // would still read as CS8.
    line.c_cflag = (line.c_cflag & ~CSIZE) | size;
    return true;
}

bool setParity(termios2& line, uint8_t parity) {
    line.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
        case kParityNone: return true;
        case kParityOdd: line.c_cflag |= PARENB | PARODD; return true;
        case kParityEven: line.c_cflag |= PARENB; return true;
        // CMSPAR fixes the parity bit: at 1 with PARODD (mark), at 0 without it (space).
        case kParityMark: line.c_cflag |= PARENB | CMSPAR | PARODD; return true;
        case kParitySpace: line.c_cflag |= PARENB | CMSPAR; return true;
        default: return false;
    }
}

bool setStopBits(termios2& line, uint8_t stopBits) {
    switch (stopBits) {
        case kStopBitsOne: line.c_cflag &= ~CSTOPB; return true;
        case kStopBitsTwo: line.c_cflag |= CSTOPB; return true;
        default: return false;  // one and a half has no termios form
    }
}

// After makeRaw, which turns XON/XOFF off.
bool setFlowControl(termios2& line, uint8_t flowControl) {
    line.c_cflag &= ~CRTSCTS;
    switch (flowControl) {
        case kFlowNone: return true;
        case kFlowHardware: line.c_cflag |= CRTSCTS; return true;
        case kFlowSoftware:
            line.c_iflag |= IXON | IXOFF;
            line.c_cc[VSTART] = kXon;
            line.c_cc[VSTOP] = kXoff;
            return true;
        default: return false;
    }
}

void setExactRate(termios2& line, uint32_t rate) {
    // Bits left from an old B constant could mix with BOTHER into another rate. BOTHER makes the
    // kernel take the numbers in c_ispeed and c_ospeed, so 250000, which has no B constant, can be
    // asked for.
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = rate;
    line.c_ospeed = rate;
}

// Bytes pass unchanged: no line editing, echo, signals, CR/LF translation, parity
// marking or XON/XOFF (unless chosen), which would swallow 0x11 and 0x13.
void makeRaw(termios2& line) {
    line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INPCK | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF |
                      IXANY | IMAXBEL);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ISIG | IEXTEN);
    line.c_cflag |= CLOCAL | CREAD;
    // With both at 0 a read returns at once with whatever is there, even nothing, so waiting for
    // input has to happen elsewhere.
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
    if (!(line.c_cflag & PARENB)) return kParityNone;
    const bool odd = line.c_cflag & PARODD;
    if (line.c_cflag & CMSPAR) return odd ? kParityMark : kParitySpace;
    return odd ? kParityOdd : kParityEven;
}

uint8_t flowControlOf(const termios2& line) {
    // Hardware flow control wins when both kinds are on; IXOFF without IXON reads as none.
    if (line.c_cflag & CRTSCTS) return kFlowHardware;
    return (line.c_iflag & IXON) ? kFlowSoftware : kFlowNone;
}

// Whether the driver kept everything that was set: a pty, for one, forces 8 data bits
// without parity.
bool tookAll(const termios2& set, const termios2& taken) {
    // The rate has to match exactly: a driver that reports 249999 for 250000 counts as not having
    // taken it.
    return taken.c_ospeed == set.c_ospeed && (taken.c_cflag & kFramingFlags) == (set.c_cflag & kFramingFlags) &&
           (taken.c_iflag & kSoftwareFlowFlags) == (set.c_iflag & kSoftwareFlowFlags);
}

}  // namespace

int readTermiosLine(int fd, LineSettings& settings) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return errno;
    settings.baudRate = line.c_ospeed;
    settings.byteSize = dataBitsOf(line);
    settings.parity = parityOf(line);
    settings.stopBits = (line.c_cflag & CSTOPB) ? kStopBitsTwo : kStopBitsOne;
    settings.flowControl = flowControlOf(line);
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
    if (!setFlowControl(line, settings.flowControl)) return EINVAL;
    // The first write to the device: a choice refused above leaves the terminal as it was.
    if (ioctl(fd, TCSETS2, &line) != 0) return errno;

    termios2 taken{};
    // TCSETS2 can succeed although the driver changed some values, which shows only on reading
    // back.
    if (ioctl(fd, TCGETS2, &taken) != 0) return errno;
    return tookAll(line, taken) ? 0 : EINVAL;
}

}  // namespace serial
