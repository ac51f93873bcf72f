// The serial link: one port at a time, opened, configured, read, written and closed.
// One object, made by main and handed down, owns the open port, the link's state and
// the wait for a device that has gone. While a port is open a reader thread of the
// link sleeps until bytes arrive and hands them to the window (link_handover.h).
// Each outcome is written as one console line, from whichever thread met it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/arrival_time.h"
#include "serial/link_handover.h"
#include "serial/link_log.h"
#include "serial/serial_platform.h"

struct SerialSettings {
    uint8_t byteSize = 8;
    uint8_t parity = 0;    // 0: none
    uint8_t stopBits = 0;  // 0: one stop bit
    uint32_t readTimeoutMs = 5000;
    uint32_t writeTimeoutMs = 5000;
};

class useSerial {
public:
    explicit useSerial(serial::SerialPlatform& platform, const SerialSettings& settings = SerialSettings(),
                       serial::ArrivalClock arrivalClock = serial::systemArrivalClock());
    // Ends as close() does.
    ~useSerial();
    useSerial(const useSerial&) = delete;
    useSerial& operator=(const useSerial&) = delete;

    // Opens the device exclusively and closes it again at once. A device that another
    // holder has is reported as "already in use" on standard error; one that is missing
    // or may not be opened by this user with the open-failure lines of connect.
    bool isPortAvailable(std::string name);
    // Opens, configures and holds the port, then starts its reader; the outcome shows
    // in the snapshot and in one console line. Pauses 1000 ms after a success, while
    // the reader reads. While a port is open, a connect to another free port changes
    // nothing and logs nothing.
    void connect(std::string name, int baudRate);
    // For a port that is not there yet (named on the command line): one line, then the
    // link counts as connected and waits for the device as after an unplug, opening
    // the name about every 500 ms until it is there. Nothing happens while connected.
    void connectWhenPresent(std::string name, int baudRate);
    // Purges and pauses 100 ms while the reader reads on, then stops the reader and
    // closes the port. After a close, failed or not, no port is held any more. While
    // the link waits for its device, ends the wait.
    void disconnect();
    // Writes the bytes, bounded by the port's write time-out; the reader reads on
    // meanwhile. While the link waits for its device nothing is written and the write
    // counts as failed.
    void writeData(const char* buffer, uint32_t length);
    // The friendly names of the present serial ports, in listing order, each logged.
    std::vector<std::string> listPorts();
    // Ends the link as a window close does: the reader stopped, the port closed (on
    // Linux its exclusive mode and lock released), the wait for a device ended; no line.
    void close() { closeHeldPort(); }
    // One of the window's own pauses; the reader reads on meanwhile.
    void sleepMs(uint32_t milliseconds) { platform_.sleepMs(milliseconds); }

    // What the window shows of the link.
    LinkSnapshot snapshot() const { return handover_.snapshot(); }
    // Moves what the reader has received into `into`, emptied first, with what the link
    // did meanwhile: each connect, unplug, reconnect and disconnect in its place.
    void takeReceived(ReceivedBytes& into) { handover_.take(into); }
    // Called by the reader once bytes wait for the window, at most once until the
    // window takes them and at most once per interval: the frame loop's wake-up.
    void setReceiveWake(std::function<void()> wake, std::chrono::milliseconds interval) {
        handover_.setWake(std::move(wake), interval);
    }

    // The log file of every byte received, kept across disconnects and reconnects;
    // its start and end are told on the console (receive_log.h). The reader writes it.
    bool startLog(const std::filesystem::path& path, bool timestamps, std::string& reason) {
        return log_.start(path, timestamps, reason);
    }
    void stopLog() { log_.stop(); }
    bool logging() const { return log_.logging(); }
    std::filesystem::path logPath() const { return log_.path(); }
    void setLogTimestamps(bool on) { log_.setTimestamps(on); }

    // The chosen states of DTR and RTS (both on, as the system sets them at open):
    // applied at once to the open port, and after every connect and reconnect. A
    // failed call writes one line and the link goes on.
    void setModemLines(bool dtr, bool rts);
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    // DTR off and RTS on for 100 ms, then both back to their chosen states: resets
    // ESP32 and ESP8266 boards and those reset by DTR's edge, without their bootloaders.
    void resetDevice();

    // While nothing shows received bytes at once (the window is iconified), the reader
    // may let them gather this long after each read, to read less often; 0: none.
    void setGatherTime(std::chrono::milliseconds time) { gatherMs_ = static_cast<uint32_t>(time.count()); }

    const SerialSettings& settings() const { return settings_; }

private:
    // The chosen modem lines on a port just opened; nothing to do while both are on,
    // as the open left them.
    void applyModemLines(serial::PortHandle port);
    void setModemLinesOf(serial::PortHandle port, bool dtr, bool rts);
    // The lines of a failed open: the code with the system's text, and what to do.
    void reportOpenFailure(const std::string& name);
    // Connect's configuration of the port it has just opened (line settings, time-outs);
    // a failure writes its line and closes the port again.
    bool configureOpenPort(serial::PortHandle port, const std::string& name, int baudRate);
    // The reader for port, or for the wait for the device when port is kNoPort.
    void startReader(serial::PortHandle port);
    void stopReader();
    // Stops the reader and closes whatever port is held; true unless the close failed.
    bool closeHeldPort();

    enum class ReadOutcome {
        Done,
        StatusFailed,  // after its line and its pause
        ReadFailed,
        DeviceGone,
        Stopped,
    };

    // The reader's thread (link_reader.cpp).
    void readUntilStopped(serial::PortHandle port);
    // Appends what waits on the port to received: the status query, then the read. A
    // failed status query writes its line and pauses 500 ms; a failed read its line.
    ReadOutcome readData(serial::PortHandle port, std::string& received);
    // The device has gone: closes the dead port (if any) and opens the same name again
    // about every 500 ms, configured and announced as connect does. The port it opened, or
    // kNoPort when told to stop or when the reopened port could not be configured.
    serial::PortHandle awaitDevice(serial::PortHandle deadPort);

    serial::SerialPlatform& platform_;
    SerialSettings settings_;
    serial::ArrivalClock arrivalClock_;
    std::atomic<bool> dtr_{true};
    std::atomic<bool> rts_{true};
    std::atomic<uint32_t> gatherMs_{0};
    std::string portName_;  // written only while no reader runs
    int baudRate_ = 0;
    LinkHandover handover_;
    LinkLog log_;
    // Held by a write for as long as it uses the port, and by the reader while it
    // closes or replaces the port, so that no write runs on a closed descriptor.
    std::mutex portUse_;
    std::unique_ptr<serial::ReaderWake> readerWake_;
    std::thread reader_;
};
