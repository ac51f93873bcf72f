// The client's side of an RFC 2217 session (telnet's COM-PORT-OPTION) as pure code: the
// transport hands it the server's bytes and the time, and sends what it gives back. It
// owns no socket, no thread and no clock: its two deadlines (2 s for the server to take
// port control, 1 s for each request's answer) are times the transport asks for with
// nextDeadline() and reports with expire(), and what went wrong comes back as the
// console texts to write, never as a failure: the session goes on without control.
//
// Line settings arrive in the link's codes (those of serial::LineSettings): parity 0 none,
// 1 odd, 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two; flow control
// 0 none, 1 RTS/CTS, 2 XON/XOFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/network/telnet_codec.h"

namespace serial::network {

namespace comport {
// COM-PORT-OPTION commands the client sends; the server answers each with its code + 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kNotifyLineState = 6;
constexpr uint8_t kNotifyModemState = 7;
constexpr uint8_t kServerOffset = 100;
}  // namespace comport

// The settings a request carries; one of each waits for its answer at a time.
enum class PortRequest : uint8_t { BaudRate, DataSize, Parity, StopSize, FlowControl, Dtr, Rts };
constexpr size_t kPortRequestCount = 7;

// Where the session stands on port control.
enum class PortControl : uint8_t {
    Negotiating,  // offered, no answer yet; requests wait
    Taken,        // the server does COM-PORT-OPTION; requests go out
    Without,      // refused, or not taken within 2 s: requests are dropped
};

constexpr uint64_t kNoDeadline = UINT64_MAX;
constexpr uint64_t kNegotiationMs = 2000;
constexpr uint64_t kConfirmationMs = 1000;

// What one call gives the transport.
struct SessionOutput {
    std::string data;                  // the device's bytes, exact
    std::string send;                  // bytes for the server (answers, requests)
    std::vector<std::string> notices;  // whole console texts, e.g. "useSerial:: rfc2217://lab:4001 did not
                                       // confirm DTR on; going on"
};

class Rfc2217Client {
public:
    // portName: the name the user gave (rfc2217://HOST:PORT), for the texts.
    explicit Rfc2217Client(std::string portName);

    // The connection is up: the offers to send first; the 2 s deadline starts.
    std::string start(uint64_t nowMs);

    // Bytes from the server. Answers and (once control is taken) the requests that waited
    // go to out.send; answers that differ from their request become notices.
    void receive(const char* bytes, size_t length, uint64_t nowMs, SessionOutput& out);

    // The device's bytes for the server, IAC doubled (and CR NUL when it refused binary).
    void encodeData(const char* bytes, size_t length, std::string& send) const;

    // Requests: sent at once while control is taken (the 1 s deadline starts), kept until
    // it is taken while negotiating (the newest of each kind), dropped without control.
    // A request replaces one of its kind that waits.
    void requestBaudRate(uint32_t baudRate, uint64_t nowMs, std::string& send);
    void requestDataSize(uint8_t byteSize, uint64_t nowMs, std::string& send);
    void requestParity(uint8_t parityCode, uint64_t nowMs, std::string& send);
    void requestStopBits(uint8_t stopBitsCode, uint64_t nowMs, std::string& send);
    void requestFlowControl(uint8_t flowControlCode, uint64_t nowMs, std::string& send);
    void requestDtr(bool on, uint64_t nowMs, std::string& send);
    void requestRts(bool on, uint64_t nowMs, std::string& send);
    // The four of a connect or a change of line settings, in the order RFC 2217 lists them.
    void requestLine(uint32_t baudRate, uint8_t byteSize, uint8_t parityCode, uint8_t stopBitsCode,
                     uint64_t nowMs, std::string& send);

    // The earliest time at which expire() has something to do; kNoDeadline when none.
    uint64_t nextDeadline() const;
    // What is due at nowMs, as notices: the negotiation not answered ("going on without
    // control") and each request not confirmed, once each.
    std::vector<std::string> expire(uint64_t nowMs);

    PortControl control() const { return control_; }
    // Whether a request of this kind waits for its answer (sent or kept).
    bool awaiting(PortRequest kind) const;
    // The last NOTIFY-MODEMSTATE / NOTIFY-LINESTATE values (RFC 2217's bits: CD 0x80,
    // RI 0x40, DSR 0x20, CTS 0x10 / ...); -1 before the first.
    int modemState() const { return modemState_; }
    int lineState() const { return lineState_; }
    // The baud rate the server last confirmed; 0 before one.
    uint32_t confirmedBaudRate() const { return confirmedBaudRate_; }

private:
    static constexpr uint32_t kNothingSuperseded = UINT32_MAX;
    struct Pending {
        bool waiting = false;  // asked for and not yet answered
        bool sent = false;     // on the wire; its deadline counts
        uint32_t value = 0;    // in RFC 2217's terms
        uint32_t superseded = kNothingSuperseded;  // the value of the sent request this one replaced
        uint64_t deadline = kNoDeadline;
    };
    class Events;

    void onVerb(uint8_t verb, uint8_t option, uint64_t nowMs, SessionOutput& out);
    void onAnswer(uint8_t command, const std::string& value, SessionOutput& out);
    void request(PortRequest kind, uint32_t value, uint64_t nowMs, std::string& send);
    void sendRequest(PortRequest kind, uint64_t nowMs, std::string& send);
    void settle(PortControl control, uint64_t nowMs, SessionOutput& out);
    void confirm(PortRequest kind, uint32_t answered, SessionOutput& out);
    std::string notice(const char* text) const;

    std::string portName_;
    TelnetDecoder decoder_;
    TelnetOptions options_;
    PortControl control_ = PortControl::Negotiating;
    uint64_t negotiationDeadline_ = kNoDeadline;
    Pending pending_[kPortRequestCount];
    int modemState_ = -1;
    int lineState_ = -1;
    uint32_t confirmedBaudRate_ = 0;
};

}  // namespace serial::network
