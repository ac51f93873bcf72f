#include "app/startup_failure.h"

#include <iostream>

// Started from a desktop, a Linux program's standard error goes to the session's log.
void tellStartupFailure(const std::string& line, const std::string&) { std::cerr << line << std::endl; }
