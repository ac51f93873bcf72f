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
    // How the open port was configured, so that it is configured the same way again
    // when its device comes back.
    int baudRate = 0;
    SerialSettings settings;
    // The device has gone: its port is closed, yet the link still counts as connected
    // to portName, and opens that name again once the clock reaches nextAttemptMs.
    bool awaitingDevice = false;
    uint64_t nextAttemptMs = 0;
};

class useSerial {
public:
    useSerial() = default;
    explicit useSerial(const SerialSettings& settings) : settings_(settings) {}

    // Shared by all objects: the one port the program can hold.
    static SerialLinkState linkState;

    // Opens the device exclusively and closes it again at once. A device that is held
    // or missing is reported as "already in use" on standard error.
    bool isPortAvailable(std::string name);
    // Opens, configures and holds the port; the outcome shows in linkState.connected
    // and in one console line. Pauses 1000 ms after a success. While a port is open,
    // a connect to another free port changes nothing and logs nothing.
    void connect(std::string name, int baudRate);
    // Purges, pauses 100 ms, then closes the held port. After a close, failed or not,
    // no port is held any more. While the link waits for its device, ends the wait.
    void disconnect();
    // Reads at most capacity - 1 waiting bytes without waiting and zero-terminates them;
    // linkState.bytesRead gets their count. False when a platform call failed (after a
    // failed status query, only after a 500 ms pause); true otherwise, also with no port
    // open, nothing waiting, or a capacity of 0, none of which touch the buffer.
    // A status query that says the device has gone closes the port and starts the wait
    // for the device; while it waits, a call reads nothing and, about every 500 ms,
    // opens the same name again, configured and announced as connect does.
    bool readData(char* buffer, uint32_t capacity);
    // Waits at most timeoutMs for bytes on the open port, without reading them; true
    // when some are waiting (or the port has failed, which the next read reports).
    // False at once when no port is open.
    bool waitForInput(uint32_t timeoutMs);
    static bool hasOpenPort() { return linkState.connected && linkState.portHandle != serial::kNoPort; }
    // Writes the bytes synchronously, bounded by the port's write time-out. While the
    // link waits for its device, nothing is written and the write counts as failed.
    void writeData(const char* buffer, uint32_t length);
    // The friendly names of the present serial ports, in listing order, each logged.
    std::vector<std::string> listPorts();

    // Called whenever bytes wait on the open port while the link pauses (after connect,
    // in disconnect), so that a device streaming meanwhile loses nothing. The window
    // installs its receive step; null pauses blind.
    using PauseDrain = void (*)();
    static void setPauseDrain(PauseDrain drain) { pauseDrain_ = drain; }

    const SerialSettings& settings() const { return settings_; }

private:
    // Connect's configuration of the port it has just opened (line settings, time-outs);
    // a failure writes its line and closes the port again.
    static bool configureOpenPort(const SerialSettings& settings, int baudRate);
    // Connect's success: its line, the purge and the pause.
    static void announceConnected();
    static void closeAfterFailedConnect();
    // The device has gone: the dead port is closed and the wait for the device begins.
    static void awaitDevice();
    // While waiting: opens the same name again when an attempt is due.
    static void attemptReopen();
    // Pauses the link, draining the open port meanwhile.
    static void pauseDraining(uint32_t milliseconds);

    static PauseDrain pauseDrain_;
    static bool draining_;

    SerialSettings settings_;
};
