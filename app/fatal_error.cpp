#include "app/fatal_error.h"

#include <cstdlib>
#include <iostream>

void failStartup(const char* message) {
    std::cerr << message << std::endl;
    std::exit(EXIT_FAILURE);
}
