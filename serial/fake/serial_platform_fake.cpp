/*
 * Plays the serial system in memory: one mutex guards the devices, scripts, queues and records,
 * and one condition variable, changed_, carries the wake-ups. The test's side changes that state,
 * while the link's operations that can be made to fail go through callFails, which records them
 * and applies the script. Waits in awaitInput, pauseUnlessWoken and write are measured on
 * clockMs_, which moves only in advanceClock and sleepMs, so real time passing never ends them.
 * The waitUntil calls and the end of sleepMs are bounded by real time instead.
 */
#include "serial/fake/serial_platform_fake.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace serial {

// The stop signal that makeReaderWake hands out. Once signalled it stays so, and later waits given
// it do not block. It refers to the fake's lock and must not outlive the fake.
class FakeSerialPlatform::Wake : public ReaderWake {
public:
    explicit Wake(FakeSerialPlatform& fake) : fake_(fake) {}
    void signal() override {
        std::lock_guard<std::mutex> lock(fake_.mutex_);
        signalled = true;
        fake_.unparkReader();
    }
    bool signalled = false;  // guarded by the fake's lock

private:
    FakeSerialPlatform& fake_;
};

// Kept per thread, like errno, so a failure on the reader's thread cannot replace the code another
// thread is about to fetch. That is also why it is read without the lock.
thread_local uint32_t FakeSerialPlatform::lastError_ = 0;

void FakeSerialPlatform::addDevice(const std::string& deviceName, const std::string& friendlyName) {
    std::lock_guard<std::mutex> lock(mutex_);
    Device device;
    device.name = deviceName;
    device.listing.hasFriendlyName = true;
    device.listing.friendlyName = friendlyName;
    devices_.push_back(device);
    unparkReader();
}

void FakeSerialPlatform::addUnnamedDevice(uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    Device device;
    device.listing.errorCode = code;
    devices_.push_back(device);
}

// An open handle goes with its device: openDevice no longer finds it, so a later read or write
// reports kBadHandle, and a parked awaitInput returns Ready.
void FakeSerialPlatform::removeDevice(const std::string& deviceName) {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [&](const Device& d) { return d.name == deviceName; }),
                   devices_.end());
    unparkReader();
}

void FakeSerialPlatform::failNext(PlatformOp op, uint32_t code) { failNth(op, 1, code); }

void FakeSerialPlatform::failNth(PlatformOp op, uint32_t nth, uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted down by callFails: with nth 3, the next two calls of op leave 2 and then 1, and the
    // third reaches 0 and fails.
    pendingFailures_[op].push_back({nth, code});
    // A parked awaitInput looks at the script for WaitForInput, so it has to check again.
    unparkReader();
}

void FakeSerialPlatform::failAlways(PlatformOp op, uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    permanentFailures_[op] = code;
    unparkReader();
}

void FakeSerialPlatform::succeed(PlatformOp op) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingFailures_.erase(op);
    permanentFailures_.erase(op);
    unparkReader();
}

void FakeSerialPlatform::setErrorText(uint32_t code, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    errorTexts_[code] = text;
}

void FakeSerialPlatform::setPermittedGroup(const std::string& group) {
    std::lock_guard<std::mutex> lock(mutex_);
    permittedGroup_ = group;
}

OpenRefusal FakeSerialPlatform::refusalOf(uint32_t code) {
    if (code == kNoSuchDevice) return OpenRefusal::Missing;
    if (code == kDeviceBusy) return OpenRefusal::Held;
    return code == kNoPermission ? OpenRefusal::NoPermission : OpenRefusal::Other;
}

void FakeSerialPlatform::describeRefusal(const std::string& deviceName, OpenFailure& failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure.devicePath = deviceName;
    failure.permittedGroup = permittedGroup_;
}

void FakeSerialPlatform::queueInput(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    input_ += bytes;
    unparkReader();
}

void FakeSerialPlatform::queueInputDuringNextPause(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept apart from input_, and nobody is woken, until sleepMs moves the bytes over.
    inputDuringPause_ += bytes;
}

void FakeSerialPlatform::advanceClock(uint64_t milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    clockMs_ += milliseconds;
    unparkReader();
}

bool FakeSerialPlatform::waitUntilReaderParked(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return readerParked_; });
}

// Call with the lock held. Clearing the mark here, not when the reader wakes, keeps
// waitUntilReaderParked from returning on a mark older than the change: the reader must check its
// condition again and park anew before the mark is back.
void FakeSerialPlatform::unparkReader() {
    readerParked_ = false;
    changed_.notify_all();
}

// Call with the lock held; ready runs under it and so must not lock mutex_ itself. The wait
// releases the lock, and because changed_ is shared with writers and the test, a wake-up proves
// nothing until ready is asked again.
void FakeSerialPlatform::parkUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready) {
    while (!ready()) {
        readerParked_ = true;
        changed_.notify_all();
        changed_.wait(lock);
    }
    readerParked_ = false;
}

std::string FakeSerialPlatform::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

std::vector<uint32_t> FakeSerialPlatform::sleeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}

std::vector<PlatformOp> FakeSerialPlatform::calls() const { return callsSince(0); }

// first is an index into the record, such as its size noted earlier; one at or past the end gives
// an empty list.
std::vector<PlatformOp> FakeSerialPlatform::callsSince(size_t first) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (first >= calls_.size()) return {};
    return std::vector<PlatformOp>(calls_.begin() + static_cast<std::ptrdiff_t>(first), calls_.end());
}

size_t FakeSerialPlatform::callCount(PlatformOp op) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count(calls_.begin(), calls_.end(), op));
}

bool FakeSerialPlatform::isOpen(const std::string& deviceName) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(devices_.begin(), devices_.end(), [&](const Device& d) {
        return d.name == deviceName && d.openHandle != kNoPort;
    });
}

LineSettings FakeSerialPlatform::appliedLineSettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appliedLineSettings_;
}

Timeouts FakeSerialPlatform::appliedTimeouts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appliedTimeouts_;
}

// Call with the lock held. Each pending failure of op counts down on each call, even when another
// one hits, so two failNext calls made in a row both land on the same call; the code scripted
// first is reported and both are used up. Pending failures go before a permanent one, which
// applies only when none of them hits.
bool FakeSerialPlatform::callFails(PlatformOp op) {
    calls_.push_back(op);
    bool failed = false;
    auto& pending = pendingFailures_[op];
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

// The result is false whatever the code, so that a failing operation can end with "return
// fail(code)".
bool FakeSerialPlatform::fail(uint32_t code) {
    lastError_ = code;
    return false;
}

// Call with the lock held and use the pointer only under it, since adding or removing devices
// moves them.
FakeSerialPlatform::Device* FakeSerialPlatform::openDevice(PortHandle port) {
    // Closed devices carry kNoPort as their handle, so without this check kNoPort would find the
    // first closed one.
    if (port == kNoPort) return nullptr;
    for (auto& device : devices_) {
        if (device.openHandle == port) return &device;
    }
    return nullptr;
}

PortHandle FakeSerialPlatform::openExclusive(const std::string& deviceName) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::OpenExclusive)) return kNoPort;
    // Devices from addUnnamedDevice have an empty name; skipping them keeps an empty deviceName
    // from opening one.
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
    // Numbers count up from 100 and are not reused, so a handle kept from before a close cannot
    // reach the port opened after it.
    device->openHandle = nextHandle_++;
    return device->openHandle;
}

bool FakeSerialPlatform::close(PortHandle port) {
    std::lock_guard<std::mutex> lock(mutex_);
    Device* device = openDevice(port);
    // Released before the script is asked, so a scripted failure cannot leave the device busy for
    // the next openExclusive. The scripted code also takes precedence over kBadHandle.
    if (device != nullptr) device->openHandle = kNoPort;
    if (callFails(PlatformOp::Close)) return false;
    return device != nullptr || fail(kBadHandle);
}

bool FakeSerialPlatform::readLineSettings(PortHandle port, LineSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::ReadLineSettings)) return false;
    Device* device = openDevice(port);
    if (device == nullptr) return fail(kBadHandle);
    settings = device->lineSettings;
    return true;
}

bool FakeSerialPlatform::applyLineSettings(PortHandle port, const LineSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::ApplyLineSettings)) return false;
    Device* device = openDevice(port);
    if (device == nullptr) return fail(kBadHandle);
    // Stored twice: with the device, for readLineSettings to give back, and once for the whole
    // fake, where it outlives the device for the test to check.
    device->lineSettings = settings;
    appliedLineSettings_ = settings;
    return true;
}

bool FakeSerialPlatform::applyTimeouts(PortHandle port, const Timeouts& timeouts) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::ApplyTimeouts)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    appliedTimeouts_ = timeouts;
    return true;
}

void FakeSerialPlatform::purge(PortHandle port) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded directly, not through callFails: purge has no result, so failures scripted for it
    // have no effect.
    calls_.push_back(PlatformOp::Purge);
    if (openDevice(port) != nullptr) input_.clear();
}

bool FakeSerialPlatform::countWaitingBytes(PortHandle port, uint32_t& waiting) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::CountWaitingBytes)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    waiting = static_cast<uint32_t>(input_.size());
    return true;
}

bool FakeSerialPlatform::read(PortHandle port, void* buffer, uint32_t count, uint32_t& bytesRead) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::Read)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    // Never waits: with 3 bytes queued and a count of 10 it gives 3, and with none queued it
    // succeeds with 0. The queue is one for the whole fake, not one per device.
    const size_t taken = std::min<size_t>(count, input_.size());
    if (taken > 0) std::memcpy(buffer, input_.data(), taken);
    input_.erase(0, taken);
    bytesRead = static_cast<uint32_t>(taken);
    return true;
}

// Takes what fits, then waits for changes until all is taken. With room for 4, a write of 10 takes
// 4 and waits; addWriteRoom(6) lets it finish. On a stop or time-out, written still tells how much
// was taken.
WriteOutcome FakeSerialPlatform::write(PortHandle port, const void* buffer, uint32_t length, ReaderWake& stop,
                                       uint32_t& written) {
    const Wake& stopped = static_cast<const Wake&>(stop);
    std::unique_lock<std::mutex> lock(mutex_);
    written = 0;
    if (callFails(PlatformOp::Write)) return WriteOutcome::Failed;
    if (openDevice(port) == nullptr) {
        fail(kBadHandle);
        return WriteOutcome::Failed;
    }
    const uint32_t limitMs = appliedTimeouts_.writeTotalConstantMs;
    // A constant of 0 means no time-out. Otherwise the end is fixed once, so room arriving in
    // between does not extend it.
    const uint64_t end = limitMs == 0 ? UINT64_MAX : clockMs_ + limitMs;
    const char* bytes = static_cast<const char*>(buffer);
    while (written < length) {
        const size_t room = writeRoomLimited_ ? writeRoom_ : length - written;
        const size_t taken = std::min<size_t>(room, length - written);
        written_.append(bytes + written, taken);
        written += static_cast<uint32_t>(taken);
        if (writeRoomLimited_) writeRoom_ -= taken;
        // Checked before the stop and the clock, so a write whose last bytes just fitted counts as
        // done even if either has come.
        if (written == length) break;
        if (stopped.signalled) return WriteOutcome::Stopped;
        if (clockMs_ >= end) {
            fail(kTimedOut);
            return WriteOutcome::Failed;
        }
        // Raised only around the wait, for waitUntilWriteWaits to see; each pass that still lacks
        // room raises it again.
        writeWaits_ = true;
        changed_.notify_all();
        changed_.wait(lock);
        writeWaits_ = false;
    }
    return WriteOutcome::Done;
}

void FakeSerialPlatform::limitWriteRoom(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    writeRoomLimited_ = true;
    writeRoom_ = bytes;
    changed_.notify_all();
}

void FakeSerialPlatform::addWriteRoom(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts only while the room is limited; limitWriteRoom replaces the sum rather than adding to
    // it.
    writeRoom_ += bytes;
    changed_.notify_all();
}

void FakeSerialPlatform::unlimitWriteRoom() {
    std::lock_guard<std::mutex> lock(mutex_);
    writeRoomLimited_ = false;
    changed_.notify_all();
}

bool FakeSerialPlatform::waitUntilWriteWaits(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return writeWaits_; });
}

void FakeSerialPlatform::offerOneAndHalfStopBits(bool offered) {
    std::lock_guard<std::mutex> lock(mutex_);
    oneAndHalfStopBits_ = offered;
}

bool FakeSerialPlatform::offersOneAndHalfStopBits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return oneAndHalfStopBits_;
}

std::string FakeSerialPlatform::errorText(uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto text = errorTexts_.find(code);
    return text == errorTexts_.end() ? std::string() : text->second;
}

void FakeSerialPlatform::sleepMs(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    sleeps_.push_back(milliseconds);
    clockMs_ += milliseconds;
    const bool arrived = !inputDuringPause_.empty();
    input_ += inputDuringPause_;
    inputDuringPause_.clear();
    // Clears the parked mark after the bytes are in, so the wait below needs the reader to park
    // afresh, having seen them. With no reader running, that wait lasts its full two seconds.
    unparkReader();
    // The pause lasts long enough for a running reader to take what came meanwhile.
    if (arrived) changed_.wait_for(lock, std::chrono::seconds(2), [this] { return readerParked_; });
}

std::unique_ptr<ReaderWake> FakeSerialPlatform::makeReaderWake() { return std::make_unique<Wake>(*this); }

// The unnamed last parameter is left alone: input stays in input_ until read takes it.
InputWait FakeSerialPlatform::awaitInput(PortHandle port, ReaderWake& wake, uint32_t timeoutMs, std::string&) {
    Wake& stop = static_cast<Wake&>(wake);
    std::unique_lock<std::mutex> lock(mutex_);
    bool spuriousWake = false;
    const uint64_t end = timeoutMs == kWaitForever ? UINT64_MAX : clockMs_ + timeoutMs;
    parkUntil(lock, [&] {
        // A device that has gone wakes the wait as a hung-up line does.
        if (stop.signalled || openDevice(port) == nullptr || !input_.empty() || clockMs_ >= end) return true;
        auto pending = pendingFailures_.find(PlatformOp::WaitForInput);
        spuriousWake = permanentFailures_.count(PlatformOp::WaitForInput) > 0 ||
                       (pending != pendingFailures_.end() && !pending->second.empty());
        return spuriousWake;
    });
    // Records the call and uses up one count of the script. Waits that end for another reason are
    // not recorded among the calls.
    if (spuriousWake && !stop.signalled) callFails(PlatformOp::WaitForInput);
    // A stop wins over input that is waiting as well.
    if (stop.signalled) return InputWait::Woken;
    const bool ready = spuriousWake || openDevice(port) == nullptr || !input_.empty();
    return ready ? InputWait::Ready : InputWait::TimedOut;
}

// At clock 1000, a pause of 200 ends at 1200: advancing by 150 only makes it check and park again,
// and 50 more ends it. A signal ends it early and gives false, even if the time has passed too.
bool FakeSerialPlatform::pauseUnlessWoken(ReaderWake& wake, uint32_t milliseconds) {
    Wake& stop = static_cast<Wake&>(wake);
    std::unique_lock<std::mutex> lock(mutex_);
    sleeps_.push_back(milliseconds);
    const uint64_t end = clockMs_ + milliseconds;
    parkUntil(lock, [&] { return stop.signalled || clockMs_ >= end; });
    return !stop.signalled;
}

uint64_t FakeSerialPlatform::nowMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return clockMs_;
}

std::vector<FakeSerialPlatform::ModemLines> FakeSerialPlatform::modemLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return modemLines_;
}

bool FakeSerialPlatform::setModemLines(PortHandle port, bool dtr, bool rts) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::SetModemLines)) return false;
    if (openDevice(port) == nullptr) return fail(kBadHandle);
    modemLines_.push_back({dtr, rts, clockMs_});
    return true;
}

// kBadHandle is not among these codes.
bool FakeSerialPlatform::meansDeviceGone(uint32_t code) { return code == 5 || code == 6 || code == 19; }

bool FakeSerialPlatform::enumerate(std::vector<EnumeratedDevice>& devices, uint32_t& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (callFails(PlatformOp::Enumerate)) {
        // Set only when the whole listing fails; the code of a single unnamed device travels in
        // its own entry.
        code = lastError_;
        return false;
    }
    devices.clear();
    for (const auto& device : devices_) devices.push_back(device.listing);
    return true;
}

}  // namespace serial
