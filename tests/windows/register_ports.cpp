// register-ports: replaces the devices of the Ports class with one device for each
// friendly name given ("-" registers one without a friendly name).
//     register-ports "Virtual Serial Port (COM1)" "Printer Port (LPT1)"
#include <cstdio>
#include <string>

#include "ports_registry.h"

int main(int argc, char** argv) {
    uint32_t code = 0;
    if (!test_ports::removeAllPorts(code)) {
        std::fprintf(stderr, "register-ports: cannot remove the old devices: error %u\n", code);
        return 1;
    }
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        if (!test_ports::registerPort(name == "-" ? std::string() : name, code)) {
            std::fprintf(stderr, "register-ports: cannot register %s: error %u\n", argv[index], code);
            return 1;
        }
    }
    return 0;
}
