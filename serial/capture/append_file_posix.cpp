#include "serial/capture/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace serial {

std::FILE* openForAppend(const std::filesystem::path& path, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // Only a FIFO keeps writes that never wait: the reader's thread writes the log, and
    // a FIFO whose reader lags must not hold it up.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && !S_ISFIFO(opened.st_mode)) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
    }
    return file;
}

bool stillAtPath(std::FILE* file, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    // Where either cannot be had there is nothing to compare: the file is left as it is.
    if (::fstat(::fileno(file), &held) != 0) return true;
    if (::stat(path.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace serial
