#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "settings/settings_file.h"

namespace settings {

namespace {

bool writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

std::string errnoText(int error) { return std::generic_category().message(error); }

}  // namespace

bool replaceFile(const std::filesystem::path& path, const std::string& text, std::string& reason) {
    const std::string pattern = path.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = errnoText(errno);
        return false;
    }
    errno = 0;
    int error = 0;
    if (!writeAll(fd, text) || fsync(fd) != 0) error = errno != 0 ? errno : EIO;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(name.data(), path.c_str()) != 0) error = errno;
    if (error == 0) return true;
    unlink(name.data());
    reason = errnoText(error);
    return false;
}

}  // namespace settings
