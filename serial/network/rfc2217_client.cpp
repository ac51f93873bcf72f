/*
 * Turns port settings into RFC 2217 requests and matches the server's answers to them. Each kind
 * of request has one slot in pending_, where a value waits until control is taken, is then sent,
 * and ends by an answer or a deadline. Server bytes run through the decoder, whose events come
 * back as onVerb(), which moves control_, and onAnswer(), which leads to confirm(). The caller
 * passes in the time, calls start() first, and calls expire() when nextDeadline() is reached.
 */
#include "serial/network/rfc2217_client.h"

#include <utility>

namespace serial::network {

using namespace telnet;
using namespace comport;

namespace {
// RFC 2217's values for the link's codes; 0 where a code has none.
uint8_t parityValue(uint8_t code) { return code <= 4 ? static_cast<uint8_t>(code + 1) : 0; }

// The link counts one and a half stop bits before two and RFC 2217 after, so the table swaps them:
// code 1 gives 3, code 2 gives 2.
uint8_t stopSizeValue(uint8_t code) {
    static const uint8_t values[] = {1, 3, 2};  // one, one and a half, two
    return code < 3 ? values[code] : 0;
}

uint8_t flowValue(uint8_t code) {
    static const uint8_t values[] = {1, 3, 2};  // none, RTS/CTS, XON/XOFF
    return code < 3 ? values[code] : 0;
}

constexpr uint8_t kDtrOn = 8, kDtrOff = 9, kRtsOn = 11, kRtsOff = 12;

// Flow control, DTR and RTS share SET-CONTROL, so an answer's command does not name its kind;
// controlKind() finds it from the value.
uint8_t commandOf(PortRequest kind) {
    switch (kind) {
        case PortRequest::BaudRate: return kSetBaudRate;
        case PortRequest::DataSize: return kSetDataSize;
        case PortRequest::Parity: return kSetParity;
        case PortRequest::StopSize: return kSetStopSize;
        default: return kSetControl;
    }
}

// The kind a SET-CONTROL value answers; false for values the client never asks for.
bool controlKind(uint32_t value, PortRequest& kind) {
    // 1 to 3 are the values flowValue() can give. On a false return kind is left as it was.
    if (value >= 1 && value <= 3) kind = PortRequest::FlowControl;
    else if (value == kDtrOn || value == kDtrOff) kind = PortRequest::Dtr;
    else if (value == kRtsOn || value == kRtsOff) kind = PortRequest::Rts;
    else return false;
    return true;
}

// Names start at value 1, so stop size 3 reads "stop bits 1.5". A server may answer with a value
// outside the list, which then appears as its number.
std::string named(const char* what, uint32_t value, std::initializer_list<const char*> names) {
    if (value >= 1 && value <= names.size()) return std::string(what) + names.begin()[value - 1];
    return std::string(what) + std::to_string(value);
}

uint32_t bigEndian(const std::string& bytes) {
    uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended over the higher bits. Bytes
    // 00 00 25 80 give 9600.
    for (char byte : bytes) value = value << 8 | static_cast<uint8_t>(byte);
    return value;
}

std::string describe(PortRequest kind, uint32_t value) {
    switch (kind) {
        case PortRequest::BaudRate: return "baud rate " + std::to_string(value);
        case PortRequest::DataSize: return "data bits " + std::to_string(value);
        case PortRequest::Parity: return named("parity ", value, {"none", "odd", "even", "mark", "space"});
        case PortRequest::StopSize: return named("stop bits ", value, {"1", "2", "1.5"});
        case PortRequest::FlowControl: return named("flow control ", value, {"none", "XON/XOFF", "RTS/CTS"});
        case PortRequest::Dtr: return value == kDtrOn ? "DTR on" : "DTR off";
        case PortRequest::Rts: return value == kRtsOn ? "RTS on" : "RTS off";
    }
    return std::string();
}
}  // namespace

// Hands the decoder's events to the client, with the call's time and output.
class Rfc2217Client::Events : public TelnetEvents {
public:
    Events(Rfc2217Client& client, uint64_t nowMs, SessionOutput& out) : client_(client), nowMs_(nowMs), out_(out) {}
    void onVerb(uint8_t verb, uint8_t option) override { client_.onVerb(verb, option, nowMs_, out_); }
    void onSubnegotiation(uint8_t option, const std::string& payload) override {
        if (option != kOptionComPort || payload.empty()) return;
        uint8_t command = static_cast<uint8_t>(payload[0]);
        // Answers carry the command plus 100, so 101 arrives as command 1, a baud rate; codes up
        // to 100 are no answers and are skipped.
        if (command > kServerOffset) client_.onAnswer(command - kServerOffset, payload.substr(1), out_);
    }

private:
    Rfc2217Client& client_;
    uint64_t nowMs_;
    SessionOutput& out_;
};

Rfc2217Client::Rfc2217Client(std::string portName) : portName_(std::move(portName)) {}

std::string Rfc2217Client::start(uint64_t nowMs) {
    std::string offers;
    options_.appendOffers(offers);
    negotiationDeadline_ = nowMs + kNegotiationMs;
    return offers;
}

void Rfc2217Client::receive(const char* bytes, size_t length, uint64_t nowMs, SessionOutput& out) {
    // Holds references to this call's output, so it must not outlive the call; a sequence cut off
    // at the end of the bytes stays in decoder_ instead.
    Events events(*this, nowMs, out);
    decoder_.feed(bytes, length, out.data, events);
}

void Rfc2217Client::encodeData(const char* bytes, size_t length, std::string& send) const {
    // An offer still unanswered is WantingYes, not No, so a CR gets no NUL in the meantime.
    appendEscaped(send, bytes, length, options_.local(kOptionBinary) == OptionState::No);
}

void Rfc2217Client::onVerb(uint8_t verb, uint8_t option, uint64_t nowMs, SessionOutput& out) {
    // The options must take the verb first, since everything below reads the state it leaves.
    options_.onVerb(verb, option, out.send);
    // This runs in the middle of a feed, so the new setting already applies to the bytes that
    // follow the verb in the same buffer.
    decoder_.setCrNul(options_.remote(kOptionBinary) == OptionState::No);
    OptionState comPort = options_.local(kOptionComPort);
    // Until the offer is answered the state is WantingYes, and verbs about other options match
    // neither branch. A yes that comes after the timeout finds control_ at Without and does not
    // bring control back.
    if (control_ == PortControl::Negotiating && comPort == OptionState::Yes) {
        settle(PortControl::Taken, nowMs, out);
    } else if (control_ != PortControl::Without && comPort == OptionState::No) {
        // Chosen before settle() overwrites control_, which tells a server that stopped from one
        // that refused.
        const char* what = control_ == PortControl::Taken ? " stopped" : " refused";
        settle(PortControl::Without, nowMs, out);
        out.notices.push_back(notice(what) + " port control; going on without it");
    }
}

void Rfc2217Client::requestBaudRate(uint32_t baudRate, uint64_t nowMs, std::string& send) {
    // RFC 2217 reads a baud rate of 0 as a question for the current rate, not as a setting.
    if (baudRate != 0) request(PortRequest::BaudRate, baudRate, nowMs, send);
}

void Rfc2217Client::requestDataSize(uint8_t byteSize, uint64_t nowMs, std::string& send) {
    if (byteSize >= 5 && byteSize <= 8) request(PortRequest::DataSize, byteSize, nowMs, send);
}

void Rfc2217Client::requestParity(uint8_t parityCode, uint64_t nowMs, std::string& send) {
    // A code without a value gives 0, which ends here without a request.
    if (uint8_t value = parityValue(parityCode)) request(PortRequest::Parity, value, nowMs, send);
}

void Rfc2217Client::requestStopBits(uint8_t stopBitsCode, uint64_t nowMs, std::string& send) {
    if (uint8_t value = stopSizeValue(stopBitsCode)) request(PortRequest::StopSize, value, nowMs, send);
}

void Rfc2217Client::requestFlowControl(uint8_t flowControlCode, uint64_t nowMs, std::string& send) {
    if (uint8_t value = flowValue(flowControlCode)) request(PortRequest::FlowControl, value, nowMs, send);
}

void Rfc2217Client::requestDtr(bool on, uint64_t nowMs, std::string& send) {
    request(PortRequest::Dtr, on ? kDtrOn : kDtrOff, nowMs, send);
}

void Rfc2217Client::requestRts(bool on, uint64_t nowMs, std::string& send) {
    request(PortRequest::Rts, on ? kRtsOn : kRtsOff, nowMs, send);
}

void Rfc2217Client::requestLine(uint32_t baudRate, uint8_t byteSize, uint8_t parityCode, uint8_t stopBitsCode,
                                uint64_t nowMs, std::string& send) {
    requestBaudRate(baudRate, nowMs, send);
    requestDataSize(byteSize, nowMs, send);
    requestParity(parityCode, nowMs, send);
    requestStopBits(stopBitsCode, nowMs, send);
}

void Rfc2217Client::request(PortRequest kind, uint32_t value, uint64_t nowMs, std::string& send) {
    if (control_ == PortControl::Without) return;
    Pending& pending = pending_[static_cast<size_t>(kind)];
    // An answer to the request this one replaces may still be on its way.
    pending.superseded = pending.waiting && pending.sent ? pending.value : kNothingSuperseded;
    pending.value = value;
    pending.waiting = true;
    pending.sent = false;
    // While negotiating, the value just stays in its slot, where a newer one of its kind
    // overwrites it, and settle() sends the last.
    if (control_ == PortControl::Taken) sendRequest(kind, nowMs, send);
}

void Rfc2217Client::sendRequest(PortRequest kind, uint64_t nowMs, std::string& send) {
    Pending& pending = pending_[static_cast<size_t>(kind)];
    std::string payload(1, static_cast<char>(commandOf(kind)));
    if (kind == PortRequest::BaudRate) {
        // Four bytes, highest first: 9600 goes out as 00 00 25 80. A byte of 0xFF is doubled by
        // appendSubnegotiation().
        for (int shift = 24; shift >= 0; shift -= 8) payload += static_cast<char>(pending.value >> shift & 0xFF);
    } else {
        payload += static_cast<char>(pending.value);
    }
    appendSubnegotiation(send, kOptionComPort, payload);
    pending.sent = true;
    // Counted from the sending, so time spent waiting for the negotiation does not shorten it.
    pending.deadline = nowMs + kConfirmationMs;
}

// Control taken sends what waited, in the order of the kinds; control lost drops it.
void Rfc2217Client::settle(PortControl control, uint64_t nowMs, SessionOutput& out) {
    control_ = control;
    negotiationDeadline_ = kNoDeadline;
    for (size_t i = 0; i < kPortRequestCount; ++i) {
        if (control == PortControl::Without) pending_[i] = Pending();
        else if (pending_[i].waiting) sendRequest(static_cast<PortRequest>(i), nowMs, out.send);
    }
}

void Rfc2217Client::onAnswer(uint8_t command, const std::string& value, SessionOutput& out) {
    size_t wanted = command == kSetBaudRate ? 4 : 1;
    // An answer of the wrong length is ignored, and its request keeps waiting until it is
    // confirmed or expires.
    if (value.size() != wanted) return;
    uint32_t answered = bigEndian(value);
    PortRequest kind = PortRequest::BaudRate;
    switch (command) {
        case kSetBaudRate: kind = PortRequest::BaudRate; break;
        case kSetDataSize: kind = PortRequest::DataSize; break;
        case kSetParity: kind = PortRequest::Parity; break;
        case kSetStopSize: kind = PortRequest::StopSize; break;
        case kSetControl:
            if (!controlKind(answered, kind)) return;
            break;
        // Line and modem states are reports, not answers to a request, so they are stored without
        // touching pending_.
        case kNotifyLineState: lineState_ = static_cast<int>(answered); return;
        case kNotifyModemState: modemState_ = static_cast<int>(answered); return;
        default: return;
    }
    confirm(kind, answered, out);
}

void Rfc2217Client::confirm(PortRequest kind, uint32_t answered, SessionOutput& out) {
    // Stands before the checks below, so a rate the server announces unasked is recorded as well.
    if (kind == PortRequest::BaudRate && answered != 0) confirmedBaudRate_ = answered;
    Pending& pending = pending_[static_cast<size_t>(kind)];
    if (!pending.waiting || !pending.sent) return;  // unasked, or given up on already
    // If 9600 was sent and 115200 then replaced it, the answer 9600 is swallowed once and the wait
    // goes on for 115200. When both values are equal, the first answer confirms.
    if (answered != pending.value && answered == pending.superseded) {
        pending.superseded = kNothingSuperseded;
        return;
    }
    // A different value ends the wait too: the server has decided, and the difference is only
    // reported.
    pending.waiting = false;
    pending.deadline = kNoDeadline;
    if (answered != pending.value) {
        out.notices.push_back(notice(" set ") + describe(kind, answered) + " instead of " +
                              describe(kind, pending.value));
    }
}

uint64_t Rfc2217Client::nextDeadline() const {
    uint64_t next = control_ == PortControl::Negotiating ? negotiationDeadline_ : kNoDeadline;
    for (const Pending& pending : pending_) {
        // Requests kept during negotiation are not sent and have no deadline running, so only the
        // negotiation's own counts for them.
        if (pending.waiting && pending.sent && pending.deadline < next) next = pending.deadline;
    }
    return next;
}

std::vector<std::string> Rfc2217Client::expire(uint64_t nowMs) {
    std::vector<std::string> notices;
    if (control_ == PortControl::Negotiating && nowMs >= negotiationDeadline_) {
        // Losing control drops the requests and sends nothing, so this output stays empty. The
        // loop below then finds no slot waiting, and a failed negotiation yields one notice, not
        // one more for each request.
        SessionOutput ignored;
        settle(PortControl::Without, nowMs, ignored);
        notices.push_back(notice(" did not take port control in 2 s; going on without it"));
    }
    for (size_t i = 0; i < kPortRequestCount; ++i) {
        Pending& pending = pending_[i];
        if (!pending.waiting || !pending.sent || nowMs < pending.deadline) continue;
        notices.push_back(notice(" did not confirm ") + describe(static_cast<PortRequest>(i), pending.value) +
                          "; going on");
        // Cleared only after the notice has read the value. The reset keeps it from being reported
        // twice, and confirm() ignores an answer that comes later.
        pending = Pending();
    }
    return notices;
}

bool Rfc2217Client::awaiting(PortRequest kind) const { return pending_[static_cast<size_t>(kind)].waiting; }

// The text follows the port name directly, so callers begin it with a space.
std::string Rfc2217Client::notice(const char* text) const { return "useSerial:: " + portName_ + text; }


}  // namespace serial::network
