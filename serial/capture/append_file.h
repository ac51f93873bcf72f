// Opening a file to append to, never truncating it and creating it when missing, as
// each system does it (append_file_posix.cpp, append_file_windows.cpp).
#pragma once

#include <cstdio>
#include <filesystem>

namespace serial {

// The file in binary append mode, or nullptr with the C library's error code in error.
// On Linux a new file gets mode 0644 (less the umask) and is not inherited by children,
// and the open never blocks: a FIFO that no program reads fails with ENXIO.
std::FILE* openForAppend(const std::filesystem::path& path, int& error);

// Whether path still names the open file: false once it was deleted or renamed (on
// Windows, where an open file stays put, always true).
bool stillAtPath(std::FILE* file, const std::filesystem::path& path);

}  // namespace serial
