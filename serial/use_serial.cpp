#include "serial/use_serial.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kConnectPauseMs = 1000;
constexpr uint32_t kDisconnectPauseMs = 100;
constexpr uint32_t kStatusFailurePauseMs = 500;
// The name as a 260-byte zero-terminated buffer would hold it.
std::string boundedFriendlyName(const std::string& name) {
    const size_t end = std::min(name.find('\0'), serial::kFriendlyNameMaxBytes);
    return name.substr(0, end);
}

}  // namespace

SerialLinkState useSerial::linkState;
useSerial::PauseDrain useSerial::pauseDrain_ = nullptr;
bool useSerial::draining_ = false;

void useSerial::pauseDraining(uint32_t milliseconds) {
    serial::SerialPlatform& platform = serial::activePlatform();
    // A drain that itself ends in a pause (a failed read) must not drain again.
    if (pauseDrain_ == nullptr || draining_ || !linkState.connected || linkState.portHandle == serial::kNoPort) {
        platform.sleepMs(milliseconds);
        return;
    }
    draining_ = true;
    platform.pauseWatching(linkState.portHandle, milliseconds, [] { pauseDrain_(); });
    draining_ = false;
}

bool useSerial::isPortAvailable(std::string name) {
    serial::SerialPlatform& platform = serial::activePlatform();
    const serial::PortHandle probe = platform.openExclusive(name);
    if (probe == serial::kNoPort) {
        std::cerr << "useSerial:: Selected COM port is already in use" << std::endl;
        return false;
    }
    platform.close(probe);
    return true;
}

void useSerial::connect(std::string name, int baudRate) {
    if (!isPortAvailable(name)) return;
    if (linkState.connected) return;
    linkState.portName = name;

    serial::SerialPlatform& platform = serial::activePlatform();
    linkState.portHandle = platform.openExclusive(name);
    if (linkState.portHandle == serial::kNoPort) {
        const uint32_t code = platform.lastErrorCode();
        std::string text = platform.errorText(code);
        if (text.empty()) text = "Unknown error " + std::to_string(code);
        std::cout << "userSerial::Failed to open serial port with error code " << code << ": " << text
                  << std::endl;
        if (code == kFileNotFound) {
            std::cout << "userSerial::Failed to create handle to serial port: " << platform.lastErrorCode()
                      << std::endl;
        }
        return;
    }

    if (!configureOpenPort(settings_, baudRate)) return;
    linkState.baudRate = baudRate;
    linkState.settings = settings_;
    linkState.connected = true;
    announceConnected();
}

bool useSerial::configureOpenPort(const SerialSettings& settings, int baudRate) {
    serial::SerialPlatform& platform = serial::activePlatform();
    const std::string& name = linkState.portName;
    serial::LineSettings line;
    if (!platform.readLineSettings(linkState.portHandle, line)) {
        std::cerr << "useSerial:: Failed to get serial port parameters for port " << name << std::endl;
        closeAfterFailedConnect();
        return false;
    }
    line.baudRate = static_cast<uint32_t>(baudRate);
    line.byteSize = settings.byteSize;
    line.stopBits = settings.stopBits;
    line.parity = settings.parity;
    if (!platform.applyLineSettings(linkState.portHandle, line)) {
        std::cerr << "useSerial:: Failed to set serial port parameters for port " << name << std::endl;
        closeAfterFailedConnect();
        return false;
    }
    const serial::Timeouts timeouts{settings.readTimeoutMs, settings.readTimeoutMs, settings.writeTimeoutMs};
    if (!platform.applyTimeouts(linkState.portHandle, timeouts)) {
        std::cerr << "useSerial:: Failed to set serial port timeouts for port " << name << std::endl;
        closeAfterFailedConnect();
        return false;
    }
    return true;
}

void useSerial::announceConnected() {
    std::cerr << "useSerial:: Successfully connected to " << linkState.portName << std::endl;
    serial::activePlatform().purge(linkState.portHandle);
    pauseDraining(kConnectPauseMs);
}

void useSerial::closeAfterFailedConnect() {
    serial::activePlatform().close(linkState.portHandle);
    linkState.portHandle = serial::kNoPort;
}

void useSerial::disconnect() {
    serial::SerialPlatform& platform = serial::activePlatform();
    platform.purge(linkState.portHandle);
    pauseDraining(kDisconnectPauseMs);
    if (!linkState.connected) {
        std::cout << "useSerial:: Can't disconnect if not connected" << std::endl;
        return;
    }
    if (linkState.awaitingDevice) {
        // Nothing is open while the device is away: ending the wait is all there is to do.
        std::cout << "useSerial:: Successfully disconnected from " << linkState.portName << std::endl;
        linkState.awaitingDevice = false;
        linkState.connected = false;
        return;
    }
    if (linkState.portHandle == serial::kNoPort) return;

    const bool closed = platform.close(linkState.portHandle);
    // Even a failed close leaves no usable port behind, so the link counts as closed
    // either way and the user can connect again.
    if (closed) {
        std::cout << "useSerial:: Successfully disconnected from " << linkState.portName << std::endl;
    } else {
        std::cout << "Error closing serial port: " << platform.lastErrorCode() << std::endl;
    }
    linkState.connected = false;
    linkState.portHandle = serial::kNoPort;
}

bool useSerial::readData(char* buffer, uint32_t capacity) {
    if (!linkState.connected || capacity == 0) return true;
    if (linkState.awaitingDevice) {
        attemptReopen();
        return true;
    }
    serial::SerialPlatform& platform = serial::activePlatform();

    uint32_t waiting = 0;
    if (!platform.countWaitingBytes(linkState.portHandle, waiting)) {
        const uint32_t code = platform.lastErrorCode();
        std::cerr << "useSerial:: Failed to clear comm error. Error code: " << code << std::endl;
        platform.sleepMs(kStatusFailurePauseMs);
        if (platform.meansDeviceGone(code)) awaitDevice();
        return false;
    }
    if (waiting == 0) return true;

    const uint32_t count = std::min(waiting, capacity - 1);
    uint32_t bytesRead = 0;
    if (!platform.read(linkState.portHandle, buffer, count, bytesRead)) {
        std::cerr << "useSerialData:: Failed to read from serial port. Error code: " << platform.lastErrorCode()
                  << std::endl;
        return false;
    }
    linkState.bytesRead = std::min(bytesRead, count);
    buffer[linkState.bytesRead] = '\0';
    return true;
}

bool useSerial::waitForInput(uint32_t timeoutMs) {
    if (!hasOpenPort()) return false;
    return serial::activePlatform().waitForInput(linkState.portHandle, timeoutMs);
}

void useSerial::writeData(const char* buffer, uint32_t length) {
    if (!linkState.connected) return;
    if (linkState.awaitingDevice || !serial::activePlatform().write(linkState.portHandle, buffer, length)) {
        std::cerr << "useSerial:: Failed to write to serial port" << std::endl;
    }
}

std::vector<std::string> useSerial::listPorts() {
    serial::SerialPlatform& platform = serial::activePlatform();
    std::vector<std::string> ports;
    std::vector<serial::EnumeratedDevice> devices;
    if (!platform.enumerate(devices)) {
        std::cerr << "Failed to get device info set: " << platform.lastErrorCode() << std::endl;
        return ports;
    }
    for (const auto& device : devices) {
        if (!device.hasFriendlyName) {
            std::cerr << "Failed to get friendly name: " << device.errorCode << std::endl;
            continue;
        }
        const std::string name = boundedFriendlyName(device.friendlyName);
        if (name.find("COM") == std::string::npos) {
            std::cout << "Device with friendly name: " << name << " is not a serial device" << std::endl;
            continue;
        }
        std::cout << "Adding device with friendly name: " << name << std::endl;
        ports.push_back(name);
    }
    for (const auto& port : ports) std::cout << "Available port: " << port << std::endl;
    std::cout << "com_ports_list size: " << ports.size() << std::endl;
    return ports;
}
