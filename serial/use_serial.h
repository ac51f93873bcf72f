// The serial link: one port at a time, opened, configured, read, written and closed.
// The port itself is class-wide state shared by every useSerial object; an object
// carries only its line settings. Each outcome is written as one console line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serial/serial_platform.h"

struct SerialSettings {
    uint8_t byteSize = 8;
    uint8_t parity = 0;    // 0: none
    uint8_t stopBits = 0;  // 0: one stop bit
    uint32_t readTimeoutMs = 5000;
    uint32_t writeTimeoutMs = 5000;
};

struct SerialLinkState {
    bool connected = false;
    serial::PortHandle portHandle = serial::kNoPort;
    std::string portName;
    uint32_t bytesRead = 0;
};

class useSerial {
public:
    useSerial() = default;
    explicit useSerial(const SerialSettings& settings) : settings_(settings) {}

    // Shared by all objects: the one port the program can hold.
    static SerialLinkState linkState;

    // Opens the device exclusively and closes it again at once.
    bool isPortAvailable(std::string name);
    void connect(std::string name, int baudRate);
    void disconnect();
    // Reads at most capacity - 1 waiting bytes without waiting and zero-terminates them.
    // False when a platform call failed; true otherwise, also with no port open.
    bool readData(char* buffer, uint32_t capacity);
    void writeData(const char* buffer, uint32_t length);
    // The friendly names of the present serial ports, in listing order.
    std::vector<std::string> listPorts();

    const SerialSettings& settings() const { return settings_; }

private:
    SerialSettings settings_;
};
