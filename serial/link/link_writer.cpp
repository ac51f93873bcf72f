// The link's writer thread: it takes what the window sends from the send queue, in
// order, and writes it on the port the link holds, each write with the port's write
// time-out, while the window draws on and the reader reads on. A file is read as it is
// written, in writes that the line takes within about a second. A drop stops the write
// under way at once. Shared by every system.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "serial/link/console_line.h"
#include "serial/link/use_serial.h"

namespace {

constexpr uint32_t kSmallestFileWrite = 64;
constexpr uint32_t kLargestFileWrite = 64u << 10;

// About what the line carries in a second (ten bits a byte), so that each write of a
// file is done well within the write time-out.
uint32_t fileWriteBytes(uint32_t baudRate) {
    return std::clamp<uint32_t>(baudRate / 10, kSmallestFileWrite, kLargestFileWrite);
}

std::string secondsText(uint64_t milliseconds) {
    const uint64_t tenths = (milliseconds + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

}  // namespace

bool useSerial::sendFile(const std::filesystem::path& path) {
    const std::string name = path.u8string();
    if (!handover_.snapshot().connected) {
        consoleLine(std::cout, "useSerial:: Can't send ", name, " if not connected");
        return false;
    }
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    const uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!regular || error || !*file) {
        const std::string reason = error ? error.message() : regular ? "cannot be read" : "not a file";
        consoleLine(std::cerr, "useSerial:: Can't send ", name, ": ", reason);
        return false;
    }
    SendPiece piece;
    piece.file = std::move(file);
    piece.fileName = name;
    piece.fileSize = size;
    consoleLine(std::cout, "useSerial:: Sending ", name, ": ", size, " bytes");
    sendQueue_.push(std::move(piece));
    return true;
}

void useSerial::writeUntilClosed() {
    SendPiece piece;
    serial::ReaderWake* stop = nullptr;
    while (sendQueue_.take(piece, stop)) {
        if (piece.file) {
            sendFilePiece(piece, *stop);
        } else {
            uint32_t written = 0;
            writeOnPort(piece.bytes.data(), static_cast<uint32_t>(piece.bytes.size()), *stop, written);
            sendQueue_.noteWritten(written);
        }
        piece = SendPiece();
        sendQueue_.pieceDone();
        wakeWindowForSend(!sendQueue_.progress().busy);
    }
}

void useSerial::sendFilePiece(const SendPiece& piece, serial::ReaderWake& stop) {
    const uint64_t started = system_.services.nowMs();
    std::string buffer(fileWriteBytes(connectedBaudRate()), '\0');
    uint64_t sent = 0;
    const char* failure = nullptr;
    while (sent < piece.fileSize && failure == nullptr) {
        if (sendQueue_.stopping()) return;  // the drop tells of it
        const uint64_t want = std::min<uint64_t>(buffer.size(), piece.fileSize - sent);
        piece.file->read(&buffer[0], static_cast<std::streamsize>(want));
        const auto got = static_cast<uint32_t>(std::max<std::streamsize>(piece.file->gcount(), 0));
        if (got == 0) {
            failure = "it could not be read on";
            break;
        }
        uint32_t written = 0;
        const serial::WriteOutcome outcome = writeOnPort(buffer.data(), got, stop, written);
        sent += written;
        sendQueue_.noteWritten(written);
        if (outcome == serial::WriteOutcome::Stopped) return;
        if (outcome == serial::WriteOutcome::Failed) {
            failure = "a write failed";
        } else if (got < want) {
            failure = "it could not be read on";
        }
        wakeWindowForSend(false);
    }
    if (failure != nullptr) {
        consoleLine(std::cerr, "useSerial:: Stopped sending ", piece.fileName, " as ", failure, ": ", sent, " of ",
                    piece.fileSize, " bytes sent");
        return;
    }
    consoleLine(std::cout, "useSerial:: Sent ", piece.fileName, ": ", sent, " bytes in ",
                secondsText(system_.services.nowMs() - started));
}

serial::WriteOutcome useSerial::writeOnPort(const char* buffer, uint32_t length, serial::ReaderWake& stop,
                                            uint32_t& written) {
    written = 0;
    std::lock_guard<std::mutex> using_port(portUse_);
    const LinkSnapshot state = handover_.snapshot();
    // Nothing is written and nothing told, as for a write while not connected.
    if (!state.connected) return serial::WriteOutcome::Stopped;
    // Connecting or waiting for the device: no port to write on.
    const Port port = heldPort();
    const serial::WriteOutcome outcome =
        !port ? serial::WriteOutcome::Failed : port->write(buffer, length, stop, written);
    if (outcome == serial::WriteOutcome::Failed) consoleLine(std::cerr, "useSerial:: Failed to write to serial port");
    return outcome;
}

void useSerial::wakeWindowForSend(bool now) {
    if (!sendWake_) return;
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - lastSendWake_ < sendWakeInterval_) return;
    lastSendWake_ = at;
    sendWake_();
}
