#include "app/console_streams.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "app/standard_descriptors.h"

DroppingOutputBuffer::DroppingOutputBuffer(int fd) : fd_(fd) {
    setp(buffer_, buffer_ + sizeof buffer_);
}

DroppingOutputBuffer::int_type DroppingOutputBuffer::overflow(int_type ch) {
    writePending();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int DroppingOutputBuffer::sync() {
    writePending();
    return 0;
}

void DroppingOutputBuffer::writePending() {
    // A console line must not change the errno that a failing call left behind.
    const int savedErrno = errno;
    const char* next = pbase();
    size_t left = static_cast<size_t>(pptr() - pbase());
    while (left > 0) {
        const long written = writeDescriptor(fd_, next, left);
        if (written > 0) {
            next += written;
            left -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the reader has gone, the disk is full, ...: the rest is dropped
        }
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    errno = savedErrno;
}

void prepareConsoleStreams() {
    prepareStandardDescriptors();
    // Never deleted: the streams are flushed once more after main has returned.
    std::cout.rdbuf(new DroppingOutputBuffer(STDOUT_FILENO));
    std::cerr.rdbuf(new DroppingOutputBuffer(STDERR_FILENO));
}
