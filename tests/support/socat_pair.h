// Two pseudo-terminals joined by socat, standing in for a serial device: what is
// written to one end arrives at the other. The ends are links in the given directory.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"

namespace test_support {

class SocatPair {
public:
    explicit SocatPair(const std::string& dir)
        : portPath_(dir + "/port"),
          devicePath_(dir + "/device"),
          socat_({"socat", "-d", "-d", "pty,raw,echo=0,link=" + portPath_, "pty,raw,echo=0,link=" + devicePath_}) {
        ready_ = socat_.waitForOutput("starting data transfer loop", 5000);
    }

    bool ready() const { return ready_; }
    std::string log() const { return socat_.output(); }
    // The end that the monitor opens, and the end that plays the device.
    const std::string& portPath() const { return portPath_; }
    const std::string& devicePath() const { return devicePath_; }
    // Both ends go away, as when an adapter is unplugged.
    void unplug() { socat_.stop(); }

private:
    std::string portPath_;
    std::string devicePath_;
    ChildProcess socat_;
    bool ready_ = false;
};

}  // namespace test_support
