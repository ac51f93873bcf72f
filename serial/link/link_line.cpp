// The line's settings while the link runs: the framing and the rate changed on the open
// port at once, or kept for the next connect. Shared by every system.
#include <iostream>

#include "serial/link/console_line.h"
#include "serial/link/line_text.h"
#include "serial/link/use_serial.h"

serial::LineSettings useSerial::lineSettings() const {
    serial::LineSettings line;
    {
        std::lock_guard<std::mutex> chosen(lineUse_);
        line = line_;
    }
    if (handover_.snapshot().port == serial::kNoPort) line.baudRate = 0;
    return line;
}

uint32_t useSerial::connectedBaudRate() const {
    std::lock_guard<std::mutex> chosen(lineUse_);
    return line_.baudRate;
}

void useSerial::setFraming(const serial::LineSettings& framing) {
    serial::LineSettings wanted;
    {
        std::lock_guard<std::mutex> chosen(lineUse_);
        wanted = line_;
    }
    wanted.byteSize = framing.byteSize;
    wanted.parity = framing.parity;
    wanted.stopBits = framing.stopBits;
    wanted.flowControl = framing.flowControl;
    changeLine(wanted);
}

void useSerial::setBaudRate(int baudRate) {
    serial::LineSettings wanted;
    {
        std::lock_guard<std::mutex> chosen(lineUse_);
        wanted = line_;
    }
    wanted.baudRate = static_cast<uint32_t>(baudRate);
    // While the link connects or waits for its device, the port it opens takes the rate.
    if (handover_.snapshot().connected) changeLine(wanted);
}

void useSerial::changeLine(const serial::LineSettings& wanted) {
    std::lock_guard<std::mutex> using_port(portUse_);
    const Port port = heldPort();
    serial::LineSettings before;
    {
        std::lock_guard<std::mutex> chosen(lineUse_);
        before = line_;
        // No port: the next connect, or the reconnect awaited, takes them.
        if (!port) {
            line_.baudRate = wanted.baudRate;
            line_.byteSize = wanted.byteSize;
            line_.parity = wanted.parity;
            line_.stopBits = wanted.stopBits;
            line_.flowControl = wanted.flowControl;
            return;
        }
    }
    if (!port->applyLineSettings(wanted)) {
        const uint32_t code = port->lastErrorCode();
        // What the driver took of them is undone.
        port->applyLineSettings(before);
        consoleLine(std::cerr, "useSerial:: Failed to set ", portName_, " to ", serial::lineText(wanted), ": ",
                    port->errorText(code), " (error ", code, "); it stays at ", serial::lineText(before));
        return;
    }
    {
        std::lock_guard<std::mutex> chosen(lineUse_);
        line_ = wanted;
    }
    // Leaving a handshake may raise RTS again (Windows): the lines as they were.
    applyModemLines(*port);
    consoleLine(std::cout, "useSerial:: Set ", portName_, " to ", serial::lineText(wanted));
}
