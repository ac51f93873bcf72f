#include "serial/capture/append_file.h"

#include <cerrno>

namespace serial {

// The wide call, so that a Documents folder with a name outside the code page opens too.
std::FILE* openForAppend(const std::filesystem::path& path, int& error) {
    std::FILE* file = ::_wfopen(path.c_str(), L"ab");
    if (file == nullptr) error = errno;
    return file;
}

// Windows keeps an open file from being deleted or renamed (no FILE_SHARE_DELETE).
bool stillAtPath(std::FILE*, const std::filesystem::path&) { return true; }

}  // namespace serial
