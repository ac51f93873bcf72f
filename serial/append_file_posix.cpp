/*
 * Opens a file for appending through a POSIX descriptor, which becomes a C stream only at the end;
 * failures give nullptr and errno's value.
 */
#include "serial/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace serial {

std::FILE* openForAppend(const std::filesystem::path& path, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
    }
    return file;
}

}  // namespace serial
