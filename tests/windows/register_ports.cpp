// register-ports: replaces the devices of the Ports class with one device for each
// friendly name given ("-" registers one without a friendly name).
//     register-ports "Virtual Serial Port (COM1)" "Printer Port (LPT1)"
#include <windows.h>

#include <cstdio>
#include <string>

#include "ports_registry.h"
#include "wide_text.h"

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return 1;
    uint32_t code = 0;
    if (!test_ports::removeAllPorts(code)) {
        std::fprintf(stderr, "register-ports: cannot remove the old devices: error %u\n", code);
        return 1;
    }
    for (int index = 1; index < count; ++index) {
        // The names as given, whatever the code page: main's narrow arguments lose what it lacks.
        const std::string name = test_text::utf8(arguments[index]);
        if (!test_ports::registerPort(name == "-" ? std::string() : name, code)) {
            std::fprintf(stderr, "register-ports: cannot register %s: error %u\n", name.c_str(), code);
            return 1;
        }
    }
    LocalFree(arguments);
    return 0;
}
