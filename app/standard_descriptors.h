// What each system needs of the standard descriptors before the first console line,
// and how a console line is written to one; one file a system
// (standard_descriptors_posix.cpp, standard_descriptors_windows.cpp).
#pragma once

#include <cstddef>

// A closed descriptor 0, 1 or 2 is opened on the null device, and a write to a pipe
// whose reader has gone fails instead of ending the process. On Windows a standard
// stream that the starter did not set up is opened on the console of the program that
// started this one, when there is one (a Command Prompt or PowerShell).
void prepareStandardDescriptors();

// write(2) on descriptor fd: the count of bytes taken, or -1 with errno set. On Windows
// a console takes the UTF-8 text as characters, whatever its code page, and the
// system's last error is left as it was.
long writeDescriptor(int fd, const char* bytes, size_t count);
