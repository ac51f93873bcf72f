/*
 * Asks the kernel for a terminal's settings through the TCGETS2 ioctl and answers questions about
 * them. Each call reads afresh and keeps nothing, so it sees the settings of that moment. The
 * kernel's own header is used because termios2 is declared there, and the C library's termios.h
 * would clash with it.
 */
#include "termios2_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace serial_test {
namespace {

bool readLine(int fd, termios2& line) { return ioctl(fd, TCGETS2, &line) == 0; }

}  // namespace

uint32_t lineRate(int fd) {
    termios2 line{};
    // The speed is a plain number here, not a code, so unusual rates come out as they are.
    return readLine(fd, line) ? line.c_ospeed : 0;
}

std::string rawLineFaults(int fd) {
    termios2 line{};
    if (!readLine(fd, line)) return "unreadable";
    std::string faults;
    auto check = [&](bool fault, const char* name) {
        if (fault) faults += std::string(faults.empty() ? "" : " ") + name;
    };
    check(line.c_iflag & IXON, "IXON");
    check(line.c_iflag & IXOFF, "IXOFF");
    check(line.c_iflag & ICRNL, "ICRNL");
    check(line.c_iflag & INLCR, "INLCR");
    check(line.c_iflag & IGNCR, "IGNCR");
    check(line.c_iflag & ISTRIP, "ISTRIP");
    check(line.c_iflag & PARMRK, "PARMRK");
    check(line.c_oflag & OPOST, "OPOST");
    check(line.c_lflag & ICANON, "ICANON");
    check(line.c_lflag & ECHO, "ECHO");
    check(line.c_lflag & ISIG, "ISIG");
    check(line.c_lflag & IEXTEN, "IEXTEN");
    // The size is a field of several bits, so it is masked and compared whole.
    check((line.c_cflag & CSIZE) != CS8, "CSIZE");
    check(line.c_cflag & PARENB, "PARENB");
    check(line.c_cflag & CSTOPB, "CSTOPB");
    check(!(line.c_cflag & CREAD), "noCREAD");
    check(!(line.c_cflag & CLOCAL), "noCLOCAL");
    // With both at zero a read returns at once with whatever has come.
    check(line.c_cc[VMIN] != 0, "VMIN");
    check(line.c_cc[VTIME] != 0, "VTIME");
    return faults;
}

bool hardwareFlowControl(int fd) {
    termios2 line{};
    return readLine(fd, line) && (line.c_cflag & CRTSCTS);
}

uint32_t controlFlags(int fd) {
    termios2 line{};
    return readLine(fd, line) ? line.c_cflag : 0;
}

uint32_t inputFlags(int fd) {
    termios2 line{};
    return readLine(fd, line) ? line.c_iflag : 0;
}

}  // namespace serial_test
