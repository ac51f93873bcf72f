// Bytes on the wire written as numbers, since most telnet bytes are no printable text.
#pragma once

#include <initializer_list>
#include <string>

namespace test_support {

inline std::string wire(std::initializer_list<int> bytes) {
    std::string out;
    for (int byte : bytes) out += static_cast<char>(byte);
    return out;
}

}  // namespace test_support
