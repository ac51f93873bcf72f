// Devices of the Ports class, registered through SetupAPI itself as a driver's
// installation would, so that discovery is tested through the real calls. Wine
// lists no Ports devices of its own.
#pragma once

#include <cstdint>
#include <string>

namespace test_ports {

// Registers one present device with friendlyName, UTF-8; an empty friendlyName
// registers one without a friendly name. False with the system's code in errorCode when a call failed.
bool registerPort(const std::string& friendlyName, uint32_t& errorCode);
// Removes every registered device of the Ports class.
bool removeAllPorts(uint32_t& errorCode);

}  // namespace test_ports
