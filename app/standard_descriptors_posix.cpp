/*
 * Readies descriptors 0 to 2 and SIGPIPE for console output, and passes console writes straight to
 * write(2).
 */
#include "app/standard_descriptors.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "app/fatal_error.h"

namespace {

void openClosedStandardDescriptors() {
    // Left closed, such a number could go to the next file opened, and console text would end up
    // in it.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower standard descriptors are open by now, so open takes this number.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) failStartup("unable to open /dev/null for a closed standard stream");
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

void prepareStandardDescriptors() {
    openClosedStandardDescriptors();
    ignoreBrokenPipes();
}

// The count may be smaller than asked, as write(2) allows; the rest is the caller's to send.
long writeDescriptor(int fd, const char* bytes, size_t count) { return write(fd, bytes, count); }
