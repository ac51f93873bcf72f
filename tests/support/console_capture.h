// Captures what the code under test writes to std::cout and std::cerr. Only text
// that was flushed counts, so a line written without its flush is missing.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace test_support {

class FlushRecordingBuffer : public std::stringbuf {
public:
    const std::string& flushed() const { return flushed_; }
    void clear() {
        str("");
        flushed_.clear();
    }

protected:
    int sync() override {
        flushed_ = str();
        return std::stringbuf::sync();
    }

private:
    std::string flushed_;
};

class ConsoleCapture {
public:
    ConsoleCapture() : oldOut_(std::cout.rdbuf(&out_)), oldErr_(std::cerr.rdbuf(&err_)) {}
    ~ConsoleCapture() {
        std::cout.rdbuf(oldOut_);
        std::cerr.rdbuf(oldErr_);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::string& out() const { return out_.flushed(); }
    const std::string& err() const { return err_.flushed(); }
    // Drops what was captured so far, as if capturing began now.
    void clear() {
        out_.clear();
        err_.clear();
    }

private:
    FlushRecordingBuffer out_;
    FlushRecordingBuffer err_;
    std::streambuf* oldOut_;
    std::streambuf* oldErr_;
};

}  // namespace test_support
