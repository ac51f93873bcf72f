// Runs a test in a fixed time zone, so that local times are known; the zone of the
// machine comes back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace test_support {

class InTimeZone {
public:
    explicit InTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
            hadZone_ = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InTimeZone() {
        if (hadZone_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    InTimeZone(const InTimeZone&) = delete;
    InTimeZone& operator=(const InTimeZone&) = delete;

private:
    std::string saved_;
    bool hadZone_ = false;
};

}  // namespace test_support
