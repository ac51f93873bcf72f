/*
 * Simulates serial ports in memory: devices, waiting input, failures and time are plain fields
 * that a test scripts and then inspects. Operations that can be scripted to fail ask callFails,
 * which records the call, and a scripted code wins over kBadHandle. One input queue and one log of
 * written bytes serve all ports, whichever handle is used. Time moves only when a sleep, a
 * timed-out wait or advanceClock adds to clockMs_, so nothing here really waits.
 */
#include "serial/serial_platform_fake.h"

#include <algorithm>
#include <cstring>

namespace serial {

void FakeSerialPlatform::addDevice(const std::string& deviceName, const std::string& friendlyName) {
    Device device;
    device.name = deviceName;
    device.listing.hasFriendlyName = true;
    device.listing.friendlyName = friendlyName;
    devices_.push_back(device);
}

void FakeSerialPlatform::addUnnamedDevice(uint32_t code) {
    Device device;
    device.listing.errorCode = code;
    devices_.push_back(device);
}

// Erasing the record drops its open handle too, so later calls on that handle fail with
// kBadHandle; input already queued stays.
void FakeSerialPlatform::removeDevice(const std::string& deviceName) {
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [&](const Device& d) { return d.name == deviceName; }),
                   devices_.end());
}

void FakeSerialPlatform::failNext(PlatformOp op, uint32_t code) { failNth(op, 1, code); }

// Each script counts down on its own from the moment it is added: failNth(op, 1, a) followed by
// failNth(op, 3, b) fails the first and the third call.
void FakeSerialPlatform::failNth(PlatformOp op, uint32_t nth, uint32_t code) {
    pendingFailures_[op].push_back({nth, code});
}

void FakeSerialPlatform::failAlways(PlatformOp op, uint32_t code) { permanentFailures_[op] = code; }

void FakeSerialPlatform::succeed(PlatformOp op) {
    pendingFailures_.erase(op);
    permanentFailures_.erase(op);
}

void FakeSerialPlatform::setErrorText(uint32_t code, const std::string& text) { errorTexts_[code] = text; }

void FakeSerialPlatform::queueInput(const std::string& bytes) { input_ += bytes; }

void FakeSerialPlatform::queueInputDuringNextPause(const std::string& bytes) { inputDuringPause_ += bytes; }

size_t FakeSerialPlatform::callCount(PlatformOp op) const {
    return static_cast<size_t>(std::count(calls_.begin(), calls_.end(), op));
}

bool FakeSerialPlatform::isOpen(const std::string& deviceName) const {
    return std::any_of(devices_.begin(), devices_.end(), [&](const Device& d) {
        return d.name == deviceName && d.openHandle != kNoPort;
    });
}

// A permanent failure applies only when no countdown ends on this call. After failNth(Read, 3, 5),
// callsLeft drops to 2, then 1, and reaches 0 on the third read, which fails with 5.
bool FakeSerialPlatform::callFails(PlatformOp op) {
    calls_.push_back(op);
    bool failed = false;
    auto& pending = pendingFailures_[op];
    // The loop goes on after a hit, because the other countdowns must see this call as well; when
    // two end together, the earlier one gives the code and both are used up.
    for (auto it = pending.begin(); it != pending.end();) {
        if (--it->callsLeft == 0) {
            if (!failed) fail(it->code);
            failed = true;
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    if (failed) return true;
    auto always = permanentFailures_.find(op);
    if (always == permanentFailures_.end()) return false;
    fail(always->second);
    return true;
}

bool FakeSerialPlatform::fail(uint32_t code) {
    lastError_ = code;
    return false;
}

FakeSerialPlatform::Device* FakeSerialPlatform::openDevice(PortHandle port) {
    // Closed devices hold kNoPort as their handle, so without this test kNoPort would match the
    // first closed one.
    if (port == kNoPort) return nullptr;
    for (auto& device : devices_) {
        if (device.openHandle == port) return &device;
    }
    return nullptr;
}

PortHandle FakeSerialPlatform::openExclusive(const std::string& deviceName) {
    if (callFails(PlatformOp::OpenExclusive)) return kNoPort;
    // Unnamed devices have an empty name, and an empty deviceName must not open one of them.
    auto device = std::find_if(devices_.begin(), devices_.end(),
                               [&](const Device& d) { return !d.name.empty() && d.name == deviceName; });
    if (device == devices_.end()) {
        fail(kNoSuchDevice);
        return kNoPort;
    }
    if (device->openHandle != kNoPort) {
        fail(kDeviceBusy);
        return kNoPort;
    }
    // Handles count up from 100 and are not reused, so one kept after close is refused even when
    // the device is open again.
    device->openHandle = nextHandle_++;
    return device->openHandle;
}

bool FakeSerialPlatform::close(PortHandle port) {
    Device* device = openDevice(port);
    // Freed before the script is consulted, so the device can be reopened even if this close
    // reports failure.
    if (device != nullptr) device->openHandle = kNoPort;
    if (callFails(PlatformOp::Close)) return false;
    return device != nullptr || fail(kBadHandle);
}

bool FakeSerialPlatform::readLineSettings(PortHandle port, LineSettings& settings) {
    if (callFails(PlatformOp::ReadLineSettings)) return false;
    Device* device = openDevice(port);
    if (device == nullptr) return fail(kBadHandle);
    settings = device->lineSettings;
    return true;
}

bool FakeSerialPlatform::applyLineSettings(PortHandle port, const LineSettings& settings) {
    if (callFails(PlatformOp::ApplyLineSettings)) return false;
    Device* device = openDevice(port);
    if (device == nullptr) return fail(kBadHandle);
    // The device's own copy answers readLineSettings and outlasts a close; the shared copy is for
    // the test to inspect.
    device->lineSettings = settings;
    appliedLineSettings_ = settings;
    return true;
}

bool FakeSerialPlatform::applyTimeouts(PortHandle port, const Timeouts& timeouts) {
    if (callFails(PlatformOp::ApplyTimeouts)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    appliedTimeouts_ = timeouts;
    return true;
}

void FakeSerialPlatform::purge(PortHandle port) {
    // Recorded directly rather than through callFails, so a failure scripted for Purge has no
    // effect.
    calls_.push_back(PlatformOp::Purge);
    if (openDevice(port) != nullptr) input_.clear();
}

bool FakeSerialPlatform::countWaitingBytes(PortHandle port, uint32_t& waiting) {
    if (callFails(PlatformOp::CountWaitingBytes)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    waiting = static_cast<uint32_t>(input_.size());
    return true;
}

bool FakeSerialPlatform::read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) {
    if (callFails(PlatformOp::Read)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    // With 10 bytes queued and a count of 4, this takes 4 and leaves 6; an empty queue succeeds
    // with 0 bytes.
    const size_t taken = std::min<size_t>(count, input_.size());
    if (taken > 0) std::memcpy(buffer, input_.data(), taken);
    input_.erase(0, taken);
    bytesRead = static_cast<uint32_t>(taken);
    return true;
}

bool FakeSerialPlatform::write(PortHandle port, const void* buffer, uint32_t length) {
    if (callFails(PlatformOp::Write)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    if (length > 0) written_.append(static_cast<const char*>(buffer), length);
    return true;
}

std::string FakeSerialPlatform::errorText(uint32_t code) {
    auto text = errorTexts_.find(code);
    return text == errorTexts_.end() ? std::string() : text->second;
}

void FakeSerialPlatform::sleepMs(uint32_t milliseconds) {
    sleeps_.push_back(milliseconds);
    clockMs_ += milliseconds;
    // Clearing the held-back bytes after they join the queue keeps the next sleep from delivering
    // them again.
    input_ += inputDuringPause_;
    inputDuringPause_.clear();
}

bool FakeSerialPlatform::waitForInput(PortHandle port, uint32_t timeoutMs) {
    // True on a scripted failure, as for a hang-up: the caller wakes and learns more from its
    // status query.
    if (callFails(PlatformOp::WaitForInput)) return true;
    if (openDevice(port) != nullptr && !input_.empty()) return true;
    clockMs_ += timeoutMs;
    return false;
}

void FakeSerialPlatform::pauseWatching(PortHandle port, uint32_t milliseconds,
                                       const std::function<void()>& onInput) {
    // Delivers the held-back input before the check below, so onInput sees it within this same
    // pause.
    sleepMs(milliseconds);
    if (openDevice(port) != nullptr && !input_.empty()) onInput();
}

bool FakeSerialPlatform::meansDeviceGone(uint32_t code) { return code == 5 || code == 6 || code == 19; }

bool FakeSerialPlatform::enumerate(std::vector<EnumeratedDevice>& devices) {
    if (callFails(PlatformOp::Enumerate)) return false;
    devices.clear();
    for (const auto& device : devices_) devices.push_back(device.listing);
    return true;
}

}  // namespace serial
