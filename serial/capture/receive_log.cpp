/*
 * Appends received bytes to a file through a buffer of its own: write() splits them at line feeds,
 * put() collects them, and flush() hands them to an unbuffered C stream. Before that, flush()
 * checks that the path still names the open file and otherwise opens a new one, which then gets
 * the waiting bytes. A null file_ means that no log is open; fail() and followPath() can make it
 * null in the middle of a call, so write(), close() and flush() test it again.
 */
#include "serial/capture/receive_log.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "serial/capture/append_file.h"
#include "serial/link/console_line.h"

namespace serial {

namespace {

// Room for a burst, so that a flood costs a system call per 64 KiB, not per read.
constexpr size_t kFileBufferBytes = 64 * 1024;

std::string shown(const std::filesystem::path& path) { return path.u8string(); }

std::string reasonOf(int error) {
    // A C library that reports a failure without a code still failed.
    return std::generic_category().message(error != 0 ? error : EIO);
}

std::string openReasonOf(const std::filesystem::path& path, int error) {
    std::error_code unused;
    // ENXIO can also come from a device that is not there, so the path must be a FIFO as well.
    if (error == ENXIO && std::filesystem::is_fifo(path, unused)) return "it is a FIFO that no program reads";
    return reasonOf(error);
}

}  // namespace

ReceiveLog::ReceiveLog(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

ReceiveLog::~ReceiveLog() { close(); }

bool ReceiveLog::open(const std::filesystem::path& path, bool timestamps, std::string& reason) {
    // The earlier log ends even when the new file then cannot be opened.
    close();
    int error = 0;
    std::FILE* file = openForAppend(path, error);
    if (file == nullptr) {
        reason = openReasonOf(path, error);
        return false;
    }
    // The log keeps its own buffer, so that bytes not yet written can follow the path.
    if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kFileBufferBytes);
    // With stdio's buffer off, buffer_ alone holds what waits, and followPath() can close the old
    // file without sending it any of that.
    std::setvbuf(file, nullptr, _IONBF, 0);
    file_ = file;
    path_ = path;
    timestamps_ = timestamps;
    atLineStart_ = true;
    waitingSinceMs_.reset();
    buffered_ = 0;
    consoleLine(out_, "Logging received bytes to " + shown(path_));
    return true;
}

void ReceiveLog::close() {
    if (file_ == nullptr) return;
    flush();
    // The flush may have failed and closed the log, with its line already written.
    if (file_ == nullptr) return;
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        // Saved before consoleLine, whose output could change errno.
        const int error = errno;
        consoleLine(err_, "Logging to " + shown(path_) + " stopped: " + reasonOf(error));
        return;
    }
    consoleLine(out_, "Stopped logging to " + shown(path_));
}

void ReceiveLog::write(const char* bytes, size_t count, uint64_t nowMs, ArrivalTime arrival) {
    if (file_ == nullptr || count == 0) return;
    std::string stamp;
    size_t done = 0;
    while (done < count && file_ != nullptr) {
        if (timestamps_ && atLineStart_) {
            if (stamp.empty()) stamp = arrivalStamp(arrival);
            put(stamp.data(), stamp.size());
        }
        const void* lineFeed = std::memchr(bytes + done, '\n', count - done);
        // "ab\ncd" goes out as "ab\n" and "cd"; atLineStart_ is then false, so the next write goes
        // on in that line without a stamp.
        const size_t end = lineFeed != nullptr ? static_cast<const char*>(lineFeed) - bytes + 1 : count;
        put(bytes + done, end - done);
        atLineStart_ = lineFeed != nullptr;
        done = end;
    }
    if (file_ == nullptr) return;
    // Only the first write after a flush sets the time, so steady traffic cannot keep pushing the
    // flush back.
    if (!waitingSinceMs_) waitingSinceMs_ = nowMs;
    flushIfDue(nowMs);
}

void ReceiveLog::flushIfDue(uint64_t nowMs) {
    if (waitingSinceMs_ && nowMs - *waitingSinceMs_ >= kLogFlushIntervalMs) flush();
}

std::optional<uint64_t> ReceiveLog::flushDueAtMs() const {
    if (file_ == nullptr || !waitingSinceMs_) return std::nullopt;
    return *waitingSinceMs_ + kLogFlushIntervalMs;
}

void ReceiveLog::flush() {
    waitingSinceMs_.reset();
    if (file_ == nullptr) return;
    // Before any byte goes out: a file deleted or renamed meanwhile gets no more of them.
    if (!stillAtPath(file_, path_)) followPath();
    // If followPath() could open no file, file_ is null and buffered_ 0, and nothing is written.
    writeOut(buffer_.get(), buffered_);
    buffered_ = 0;
    if (file_ != nullptr && std::fflush(file_) != 0) fail(errno);
}

void ReceiveLog::put(const char* bytes, size_t count) {
    // What waits goes out first, also ahead of a block too large for the buffer, so the bytes keep
    // their order. With 65000 waiting and 1000 to add, 66000 exceeds 65536 and flushes.
    if (buffered_ + count > kFileBufferBytes) flush();
    if (count >= kFileBufferBytes) {
        writeOut(bytes, count);
        return;
    }
    std::memcpy(buffer_.get() + buffered_, bytes, count);
    buffered_ += count;
}

void ReceiveLog::writeOut(const char* bytes, size_t count) {
    if (file_ != nullptr && count > 0 && std::fwrite(bytes, 1, count, file_) != count) fail(errno);
}

void ReceiveLog::followPath() {
    consoleLine(err_,
                "The log file " + shown(path_) + " was deleted or renamed: logging goes on in a new file of that name");
    std::fclose(file_);  // everything it was given is written: nothing waits in it
    file_ = nullptr;
    int error = 0;
    std::FILE* file = openForAppend(path_, error);
    if (file == nullptr) {
        consoleLine(err_, "Logging to " + shown(path_) + " stopped: " + openReasonOf(path_, error));
        waitingSinceMs_.reset();
        buffered_ = 0;
        return;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    // atLineStart_ and the buffer stay as they are, so the new file may begin in the middle of a
    // line.
    file_ = file;
}

void ReceiveLog::fail(int error) {
    consoleLine(err_, "Logging to " + shown(path_) + " stopped: " + reasonOf(error));
    // Closed at once, so that nothing more is tried on a failing file.
    std::FILE* file = file_;
    file_ = nullptr;
    waitingSinceMs_.reset();
    buffered_ = 0;
    std::fclose(file);
}

std::string logStartFailureLine(const std::filesystem::path& path, const std::string& reason) {
    return "Logging to " + shown(path) + " could not start: " + reason;
}

}  // namespace serial
