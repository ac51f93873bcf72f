// The console as the program may find it at start: a standard descriptor closed, or
// a pipe whose reader goes away during the run. Console lines report what the
// program does; they are never a reason for it to stop or to hang.
#pragma once

#include <streambuf>

// The first call of main, before anything opens a descriptor:
// - a closed descriptor 0, 1 or 2 is opened on /dev/null, so that the X connection
//   or a port cannot take its number and receive the console lines;
// - SIGPIPE is ignored, so that a write to a pipe whose reader has gone fails
//   instead of ending the process;
// - std::cout and std::cerr write through DroppingOutputBuffer.
void prepareConsoleStreams();

// An output buffer on a descriptor that drops what the descriptor does not take and
// never reports a failure, so that one failed write does not put the stream into a
// failed state that would silence every later line.
class DroppingOutputBuffer : public std::streambuf {
public:
    explicit DroppingOutputBuffer(int fd);

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    void writePending();

    int fd_;
    char buffer_[4096];
};
