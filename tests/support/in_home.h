// The user's home and configuration folder moved for a test, so that the documents
// folder is known; they come back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class InHome {
public:
    explicit InHome(const std::string& home) : home_(saved("HOME")), config_(saved("XDG_CONFIG_HOME")) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    }
    ~InHome() {
        restore("HOME", home_);
        restore("XDG_CONFIG_HOME", config_);
    }

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    std::optional<std::string> home_;
    std::optional<std::string> config_;
};

}  // namespace test_support
