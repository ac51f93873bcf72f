// What the window has sent and the link's writer has not written yet, in order: the
// hand-over between the window's thread, which queues sends and may drop them, and the
// writer's thread, which takes one at a time. One lock guards it all; a drop stops the
// write under way through its wake and waits the moment it takes to end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>

#include "serial/transports/serial_platform.h"

// One send: bytes as they are, or a file read as it is sent.
struct SendPiece {
    std::string bytes;
    std::shared_ptr<std::istream> file;  // set for a file, read from where it stands
    std::string fileName;                // for its console lines
    uint64_t fileSize = 0;

    uint64_t size() const { return file ? fileSize : bytes.size(); }
};

// A run of sends: from a send into an empty queue until the queue is empty again.
struct SendProgress {
    bool busy = false;       // bytes wait or are being written
    uint64_t total = 0;      // bytes queued in this run
    uint64_t sent = 0;       // of them written
    uint64_t elapsedMs = 0;  // since the run began
    std::string file;        // the name of the file being sent; empty for none

    bool operator==(const SendProgress& other) const {
        return busy == other.busy && total == other.total && sent == other.sent && file == other.file;
    }
    bool operator!=(const SendProgress& other) const { return !(*this == other); }
};

// What a drop took away.
struct DroppedSends {
    uint64_t bytes = 0;         // not sent, of every piece dropped
    std::string file;           // a file that was stopped; empty for none
    uint64_t fileSent = 0;      // of it written
    uint64_t fileSize = 0;
};

// The console line of a drop, or empty when nothing was dropped:
//   "useSerial:: 1234 bytes not sent"
//   "useSerial:: Stopped sending <file>: 100 of 5000 bytes sent, 4900 bytes not sent"
std::string droppedSendsLine(const DroppedSends& dropped);

class SendQueue {
public:
    using WakeMaker = std::function<std::unique_ptr<serial::ReaderWake>()>;
    // nowMs: the clock of the progress' elapsed time.
    SendQueue(WakeMaker makeWake, std::function<uint64_t()> nowMs);

    // From the window: after everything queued before.
    void push(SendPiece piece);
    // From the writer: waits for the next piece; false once the queue is closed. stop is
    // the piece's stop, signalled by a drop, valid until the next take.
    bool take(SendPiece& piece, serial::ReaderWake*& stop);
    // From the writer, as bytes of the piece are written.
    void noteWritten(uint64_t bytes);
    // Whether the piece being written is to stop (a drop came).
    bool stopping() const;
    // From the writer: the piece taken last is over, written or not.
    void pieceDone();

    // Everything queued, and the rest of the piece being written, which is stopped;
    // returns once the writer has let go of it.
    DroppedSends drop();
    // A drop, after which take returns false.
    DroppedSends close();
    // Opens the queue again for a new writer.
    void reopen();

    SendProgress progress() const;
    // Until nothing waits or is being written; false after timeoutMs of real time.
    bool waitUntilIdle(uint32_t timeoutMs) const;

private:
    DroppedSends dropLocked(std::unique_lock<std::mutex>& lock);
    void endRunIfIdle();

    WakeMaker makeWake_;
    std::function<uint64_t()> nowMs_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<SendPiece> pending_;
    std::unique_ptr<serial::ReaderWake> stop_;  // the piece in flight's; replaced once signalled
    bool stopSignalled_ = false;
    bool closed_ = false;
    bool inFlight_ = false;
    std::string inFlightFile_;
    uint64_t inFlightSize_ = 0;
    uint64_t inFlightWritten_ = 0;
    SendProgress run_;
    uint64_t runStartMs_ = 0;
};
