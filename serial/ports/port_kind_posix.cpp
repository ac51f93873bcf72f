/*
 * Decides from the file type and a terminal check whether a path is ruled out as a serial port.
 * The type comes from stat, then sysfs is consulted, and only a character device that sysfs gives
 * no answer for is opened and asked. Doubt about the terminal leaves the reason empty, so just a
 * definite no refuses it.
 */
#include "serial/ports/port_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace serial {
namespace {

enum class Tty { Yes, No, Unknown };

// sysfs links each character device to its class: a tty's path holds "/tty/". Ptys
// have no entry.
Tty ttyBySysfs(dev_t device, const std::string& sysRoot) {
    const std::string link =
        sysRoot + "/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the length bounds the text.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0) return Tty::Unknown;
    return std::string(target, static_cast<size_t>(length)).find("/tty/") != std::string::npos ? Tty::Yes : Tty::No;
}

// A device sysfs does not know (a pty): asked whether it is a terminal.
Tty ttyByAsking(const std::string& path) {
    // Without O_NOCTTY the terminal could become this process's controlling one; O_NONBLOCK keeps
    // the open from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Tty::Unknown;
    termios line{};
    const bool terminal = ::tcgetattr(fd, &line) == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return terminal ? Tty::Yes : (error == ENOTTY ? Tty::No : Tty::Unknown);
}

std::string whyNotACharacterDevice(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISREG(mode)) return "it is a regular file";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a character device";
}

}  // namespace

std::string whyNoSerialPort(const std::string& port, const std::string& sysRoot) {
    if (port.empty() || port.front() != '/') return std::string();
    struct stat found {};
    // stat follows links, so a symbolic link is judged by the node it leads to.
    if (::stat(port.c_str(), &found) != 0) {
        if (errno == ELOOP) return "its symbolic links form a loop";
        if (errno == ENOTDIR) return "a part of its path is not a directory";
        return std::string();
    }
    if (!S_ISCHR(found.st_mode)) return whyNotACharacterDevice(found.st_mode);
    Tty tty = ttyBySysfs(found.st_rdev, sysRoot);
    if (tty == Tty::Unknown) tty = ttyByAsking(port);
    return tty == Tty::No ? "it is not a terminal" : std::string();
}

}  // namespace serial
