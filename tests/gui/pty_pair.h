// Two connected pseudo-terminals made by socat: the monitor opens one end by its
// path, the test plays the device on the other.
#pragma once

#include <sys/types.h>

#include <string>

class PtyPair {
public:
    PtyPair();  // throws when socat does not make the pair within five seconds
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& monitorEnd() const { return monitorEnd_; }
    // What the device end has received, waiting up to five seconds for count bytes.
    std::string receive(size_t count);
    void send(const std::string& bytes);

private:
    std::string directory_;
    std::string monitorEnd_;
    std::string deviceEnd_;
    pid_t socat_ = -1;
    int device_ = -1;
};
