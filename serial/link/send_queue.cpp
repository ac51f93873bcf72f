/*
 * Hands sends from the window's thread to the writer's and keeps the totals that progress reports.
 * The writer loops over take, noteWritten and pieceDone. A drop or close empties the deque,
 * signals the wake of the piece in flight and then sleeps until pieceDone. So each successful take
 * must be followed by pieceDone, after a failed write too, or the drop never returns.
 */
#include "serial/link/send_queue.h"

#include <chrono>
#include <utility>

std::string droppedSendsLine(const DroppedSends& dropped) {
    if (!dropped.file.empty()) {
        return "useSerial:: Stopped sending " + dropped.file + ": " + std::to_string(dropped.fileSent) + " of " +
               std::to_string(dropped.fileSize) + " bytes sent, " + std::to_string(dropped.bytes) +
               " bytes not sent";
    }
    if (dropped.bytes == 0) return std::string();
    return "useSerial:: " + std::to_string(dropped.bytes) + " bytes not sent";
}

SendQueue::SendQueue(WakeMaker makeWake, std::function<uint64_t()> nowMs)
    : makeWake_(std::move(makeWake)), nowMs_(std::move(nowMs)) {}

void SendQueue::push(SendPiece piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    // A send that joins a busy run only adds to it: 100 bytes pushed while 50 are being written
    // make a total of 150, and the start time stays.
    if (!run_.busy) {
        run_ = SendProgress();
        run_.busy = true;
        runStartMs_ = nowMs_();
    }
    run_.total += piece.size();
    pending_.push_back(std::move(piece));
    changed_.notify_all();
}

bool SendQueue::take(SendPiece& piece, serial::ReaderWake*& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || !pending_.empty(); });
    if (closed_) return false;
    piece = std::move(pending_.front());
    pending_.pop_front();
    // A signalled wake belongs to the piece that was stopped, so the next piece gets a new one; an
    // unsignalled wake is used again.
    if (!stop_ || stopSignalled_) {
        stop_ = makeWake_();
        stopSignalled_ = false;
    }
    stop = stop_.get();
    inFlight_ = true;
    inFlightFile_ = piece.file ? piece.fileName : std::string();
    inFlightSize_ = piece.size();
    inFlightWritten_ = 0;
    run_.file = inFlightFile_;
    return true;
}

void SendQueue::noteWritten(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlightWritten_ += bytes;
    run_.sent += bytes;
}

bool SendQueue::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopSignalled_;
}

void SendQueue::pieceDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_ = false;
    run_.file.clear();
    endRunIfIdle();
    changed_.notify_all();
}

void SendQueue::endRunIfIdle() {
    // Clears busy only: total and sent keep the finished run's figures until the next push resets
    // them.
    if (pending_.empty() && !inFlight_) run_.busy = false;
}

DroppedSends SendQueue::dropLocked(std::unique_lock<std::mutex>& lock) {
    DroppedSends dropped;
    for (const SendPiece& piece : pending_) {
        dropped.bytes += piece.size();
        if (piece.file && dropped.file.empty()) {
            dropped.file = piece.fileName;
            dropped.fileSize = piece.fileSize;
        }
    }
    pending_.clear();
    if (inFlight_) {
        stopSignalled_ = true;
        stop_->signal();
        // The wait releases the lock, which the writer needs for noteWritten and pieceDone, so the
        // count written is final only after it.
        changed_.wait(lock, [this] { return !inFlight_; });
        // With 100 of a 5000-byte file written and 20 bytes queued behind it, bytes becomes 20 +
        // 4900 = 4920.
        dropped.bytes += inFlightSize_ - inFlightWritten_;
        // The file being written is the one the line tells of.
        if (!inFlightFile_.empty()) {
            dropped.file = inFlightFile_;
            dropped.fileSize = inFlightSize_;
            dropped.fileSent = inFlightWritten_;
        }
    }
    endRunIfIdle();
    return dropped;
}

DroppedSends SendQueue::drop() {
    std::unique_lock<std::mutex> lock(mutex_);
    return dropLocked(lock);
}

DroppedSends SendQueue::close() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Set before dropLocked, whose wait releases the lock: a push or take that gets in then
    // already finds the queue closed.
    closed_ = true;
    changed_.notify_all();
    return dropLocked(lock);
}

void SendQueue::reopen() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
}

SendProgress SendQueue::progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    SendProgress progress = run_;
    if (progress.busy) progress.elapsedMs = nowMs_() - runStartMs_;
    return progress;
}

bool SendQueue::waitUntilIdle(uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return pending_.empty() && !inFlight_; });
}
