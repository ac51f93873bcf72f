// Calls the modem-line ioctls on a port as a list of steps says, printing each reading,
// for the test of the modem-line shim:
//   modem_lines_probe PORT get | bis:dtr | bic:rts | set:dtr,rts | set: | sleep:MS | reopen ...
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Names are found by substring, so "dtr,rts" gives both bits in either order. An empty value gives
// 0, which is how "set:" lowers both lines.
int linesNamed(const std::string& names) {
    int bits = 0;
    if (names.find("dtr") != std::string::npos) bits |= TIOCM_DTR;
    if (names.find("rts") != std::string::npos) bits |= TIOCM_RTS;
    return bits;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* port = argv[1];
    int fd = open(port, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 3;
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        // A step without a colon makes find return npos, and npos + 1 wraps to 0, so the value is
        // the whole step. For "get" and "reopen" that names no line, and bits starts at 0.
        const std::string value = step.substr(step.find(':') + 1);
        int bits = linesNamed(value);
        int result = 0;
        if (step == "get") {
            result = ioctl(fd, TIOCMGET, &bits);
            if (result == 0) std::printf("DTR=%d RTS=%d\n", (bits & TIOCM_DTR) != 0, (bits & TIOCM_RTS) != 0);
        } else if (step.rfind("bis:", 0) == 0) {
            result = ioctl(fd, TIOCMBIS, &bits);
        } else if (step.rfind("bic:", 0) == 0) {
            result = ioctl(fd, TIOCMBIC, &bits);
        } else if (step.rfind("set:", 0) == 0) {
            result = ioctl(fd, TIOCMSET, &bits);
        } else if (step.rfind("sleep:", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
        } else if (step == "reopen") {
            // The old descriptor is closed first, so the port is opened afresh and not a second
            // time alongside it.
            close(fd);
            fd = open(port, O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return 3;
        } else {
            return 2;
        }
        // A failed ioctl is only printed and the later steps still run with exit code 0, so the
        // caller has to read the output.
        if (result != 0) std::printf("%s failed %d\n", step.c_str(), errno);
    }
    close(fd);
    return 0;
}
