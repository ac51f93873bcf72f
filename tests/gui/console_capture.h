// Collects what the code under test writes to std::cout while the object lives.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : saved_(std::cout.rdbuf(captured_.rdbuf())) {}
    ~ConsoleCapture() { std::cout.rdbuf(saved_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const { return captured_.str(); }
    void clear() { captured_.str(""); }

private:
    std::ostringstream captured_;
    std::streambuf* saved_;
};
