// The serial link: one port at a time, opened, configured, read, written and closed.
// One object, made by main and handed down, owns the open port, the link's state and
// the wait for a device that has gone. While a port is open a reader thread of the
// link sleeps until bytes arrive and hands them to the window (link_handover.h), and a
// writer thread writes what the window sends, in order (send_queue.h), so that neither
// the window nor the reader waits for a write. Each outcome is written as one console
// line, from whichever thread met it.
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

#include "serial/link/arrival_time.h"
#include "serial/link/link_handover.h"
#include "serial/link/logged_sink.h"
#include "serial/capture/link_log.h"
#include "serial/link/send_queue.h"
#include "serial/transports/transport.h"

struct SerialSettings {
    uint8_t byteSize = 8;
    uint8_t parity = serial::kParityNone;
    uint8_t stopBits = serial::kStopBitsOne;
    uint8_t flowControl = serial::kFlowNone;
    uint32_t readTimeoutMs = 5000;
    uint32_t writeTimeoutMs = 5000;
};

class useSerial {
public:
    explicit useSerial(serial::SerialSystem system, const SerialSettings& settings = SerialSettings(),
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
    // the reader reads. A port on another machine is connected by the reader instead,
    // without the pause: connect returns at once with the link connecting. While a port
    // is open, a connect to another free port changes nothing and logs nothing.
    void connect(std::string name, int baudRate);
    // For a port named on the command line: connects as connect does, unless the device
    // is not there (yet: a node udev has still to make). Then one line, and the link
    // counts as connected and waits for the device as after an unplug, opening the name
    // about every 500 ms until it is there. Nothing happens while connected.
    void connectWhenPresent(std::string name, int baudRate);
    // Drops what is still to be sent (its line), purges and pauses 100 ms while the
    // reader reads on, then stops the reader and closes the port. After a close, failed
    // or not, no port is held any more. While the link waits for its device, ends the wait.
    void disconnect();
    // Writes the bytes at once on the calling thread, bounded by the port's write
    // time-out; the reader reads on meanwhile. While the link waits for its device
    // nothing is written and the write counts as failed. The window sends with send().
    void writeData(const char* buffer, uint32_t length);

    // Queues bytes for the writer, after everything sent before; each send is one write
    // as writeData makes it, on the writer's thread. Nothing while not connected; true
    // when the bytes were queued.
    bool send(std::string bytes);
    // Queues the file to be sent as it is, byte for byte, in writes that the line takes
    // within about a second each; one line now, and one when it ends. false, with its
    // line, when it cannot be sent (not connected, not readable).
    bool sendFile(const std::filesystem::path& path);
    // Drops everything still to be sent and stops the write under way, with one line
    // that tells what was not sent (none when nothing was).
    void stopSending();
    SendProgress sendProgress() const { return sendQueue_.progress(); }
    // Until everything sent so far is written or dropped; false after timeoutMs.
    bool waitUntilSent(uint32_t timeoutMs = 5000) const { return sendQueue_.waitUntilIdle(timeoutMs); }

    // The data bits, parity, stop bits and flow control (the rate in it is left out):
    // applied at once to the open port, with one line that tells what was set, else
    // kept for the next connect. One the driver refuses gives a line with the system's
    // error and leaves the line as it was.
    void setFraming(const serial::LineSettings& framing);
    // A new rate for the open port, applied at once in the same way; nothing while no
    // port is open (connect takes the rate).
    void setBaudRate(int baudRate);
    // The framing as the line has it (or will have it at the next connect), with the
    // rate of the open port (0 while not connected).
    serial::LineSettings lineSettings() const;
    bool offersOneAndHalfStopBits() const { return system_.ports.offersOneAndHalfStopBits(); }
    // The friendly names of the present serial ports, in listing order, each logged.
    std::vector<std::string> listPorts();
    // Ends the link as a window close does: the reader stopped, the port closed (on
    // Linux its exclusive mode and lock released), the wait for a device ended; no line.
    void close() { closeHeldPort(); }
    // One of the window's own pauses; the reader reads on meanwhile.
    void sleepMs(uint32_t milliseconds) { system_.services.sleepMs(milliseconds); }

    // What the window shows of the link.
    LinkSnapshot snapshot() const { return handover_.snapshot(); }
    // Moves what the reader has received into `into`, emptied first, with what the link
    // did meanwhile: each connect, unplug, reconnect and disconnect in its place.
    void takeReceived(ReceivedBytes& into) { handover_.take(into); }
    // Called by the reader once bytes wait for the window, at most once until the
    // window takes them and at most once per interval: the frame loop's wake-up. The
    // writer calls it too, at most once per interval while a send goes on and once at
    // its end. Set before the first connect.
    void setReceiveWake(std::function<void()> wake, std::chrono::milliseconds interval) {
        sendWake_ = wake;
        sendWakeInterval_ = interval;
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

    // DTR and RTS (both on, as the system sets them at open): applied at once to the
    // open port, else after the next connect, and after every reconnect. A change the
    // port refuses writes one line and leaves the lines as they were. While the link
    // waits for its device, one line says that they apply when it is back.
    void setModemLines(bool dtr, bool rts);
    // The lines as the port has them, or will have them at the next connect.
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    // DTR off and RTS on for 100 ms, then both back to their chosen states: resets
    // ESP32 and ESP8266 boards and those reset by DTR's edge, without their bootloaders.
    // While the link waits for its device, one line says that it is not there and which
    // lines apply when it is back.
    void resetDevice();

    // While nothing shows received bytes at once (the window is iconified), the reader
    // may let them gather this long after each read, to read less often; 0: none.
    void setGatherTime(std::chrono::milliseconds time) { gatherMs_ = static_cast<uint32_t>(time.count()); }

    const SerialSettings& settings() const { return settings_; }

private:
    using Port = std::shared_ptr<serial::Transport>;

    enum class PortProbe { Available, Missing, Refused };
    // Opens the device and closes it again: isPortAvailable's check, its lines written
    // unless the device is missing and quietWhenMissing. A network port is not opened
    // twice (a server serves whoever connects): only its name is checked.
    PortProbe probePort(const std::string& name, bool quietWhenMissing);
    // connect after the check.
    void connectAvailable(std::string name, int baudRate);
    // The chosen modem lines on a port just opened; nothing to do while both are on,
    // as the open left them. Refused, the lines are what the open left: both on.
    void applyModemLines(serial::Transport& port);
    // true when the port took them; else their line.
    bool setModemLinesOf(serial::Transport& port, bool dtr, bool rts);
    // "DTR on and RTS off apply", as chosen.
    std::string modemLinesText() const;
    // The framing and rate on the open port, with their line; refused, the port is
    // set back as it was.
    void changeLine(const serial::LineSettings& wanted);
    // The rate of the last connect, kept while the link waits for its device.
    uint32_t connectedBaudRate() const;
    // The lines of a failed open: the code with the system's text, and what to do.
    void reportOpenFailure(const serial::OpenFailure& failure);
    // Connect's configuration of the port it has just opened (line settings, time-outs);
    // a failure writes its line and closes the port again.
    bool configureOpenPort(serial::Transport& port, const std::string& name, int baudRate);
    // The reader for port, or for the wait for the device when there is none.
    void startReader(Port port);
    // A port on another machine: its connect (name lookup, TCP connect, the RFC 2217
    // start) is the reader's first task, so that the window draws on meanwhile; the
    // link counts as connecting until it is made, and Disconnect ends it.
    void startNetworkConnect(int baudRate);
    void stopReader();
    // The writer's thread, for as long as a port is held; stopping drops what waits.
    void startWriter();
    void stopWriter();
    // Drops what is still to be sent, with its line.
    void dropSends();
    // Stops the reader and closes whatever port is held; true unless the close failed
    // (its code then in failureCode, if given).
    bool closeHeldPort(uint32_t* failureCode = nullptr);
    // The port the link holds, and the change of it; the snapshot shows its handle.
    Port heldPort() const;
    void holdPort(Port port);

    // The reader's thread (link_reader.cpp).
    void readUntilStopped(Port port);
    // The device has gone: closes the dead port (if any) and opens the same name again
    // about every 500 ms, configured and announced as connect does. The port it opened, or
    // none when told to stop or when the reopened port could not be configured.
    Port awaitDevice(Port deadPort);
    // The connect startNetworkConnect began, on the reader's thread: the port, configured
    // and announced as connect does, or none after its lines (none when stopped).
    Port connectOnReader();

    // The writer's thread (link_writer.cpp).
    void writeUntilClosed();
    void sendFilePiece(const SendPiece& piece, serial::ReaderWake& stop);
    // One write on the port the link holds; its failure line.
    serial::WriteOutcome writeOnPort(const char* buffer, uint32_t length, serial::ReaderWake& stop,
                                     uint32_t& written);
    // The window's wake, at most once per interval unless `now` is asked.
    void wakeWindowForSend(bool now);

    serial::SerialSystem system_;
    SerialSettings settings_;
    serial::ArrivalClock arrivalClock_;
    std::atomic<bool> dtr_{true};
    std::atomic<bool> rts_{true};
    std::atomic<uint32_t> gatherMs_{0};
    std::string portName_;  // written only while no reader runs
    // The line's settings: framing as chosen or taken, the rate of the last connect.
    mutable std::mutex lineUse_;
    serial::LineSettings line_;
    LinkHandover handover_;
    LinkLog log_;
    // What the reader reads goes to the log, then to the window.
    LoggedSink sink_{log_, handover_};
    SendQueue sendQueue_;
    std::function<void()> sendWake_;
    std::chrono::milliseconds sendWakeInterval_{0};
    std::chrono::steady_clock::time_point lastSendWake_;
    std::thread writer_;
    // Held by a write for as long as it uses the port, and by the reader while it
    // closes or replaces the port, so that no write runs on a closed descriptor.
    std::mutex portUse_;
    mutable std::mutex heldUse_;
    Port held_;
    std::unique_ptr<serial::ReaderWake> readerWake_;
    std::thread reader_;
};
