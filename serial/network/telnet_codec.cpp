#include "serial/network/telnet_codec.h"

namespace serial::network {

using namespace telnet;

namespace {
constexpr char kCr = '\r';
constexpr char kNul = '\0';

bool isVerb(uint8_t byte) { return byte >= kWill && byte <= kDont; }
}  // namespace

void appendEscaped(std::string& out, const char* data, size_t length, bool crNul) {
    for (size_t i = 0; i < length; ++i) {
        out += data[i];
        if (static_cast<uint8_t>(data[i]) == kIac) out += static_cast<char>(kIac);
        if (crNul && data[i] == kCr) out += kNul;
    }
}

void appendVerb(std::string& out, uint8_t verb, uint8_t option) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

void appendSubnegotiation(std::string& out, uint8_t option, const std::string& payload) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSb);
    out += static_cast<char>(option);
    appendEscaped(out, payload.data(), payload.size());
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSe);
}

void TelnetDecoder::feed(const char* bytes, size_t length, std::string& data, TelnetEvents& events) {
    for (size_t i = 0; i < length; ++i) feedByte(static_cast<uint8_t>(bytes[i]), data, events);
}

void TelnetDecoder::feedByte(uint8_t byte, std::string& data, TelnetEvents& events) {
    switch (state_) {
        case State::DataCr:
            state_ = State::Data;
            if (byte == 0) return;  // CR NUL: the CR is already out
            [[fallthrough]];
        case State::Data:
            if (byte == kIac) {
                state_ = State::Iac;
            } else {
                data += static_cast<char>(byte);
                if (crNul_ && byte == static_cast<uint8_t>(kCr)) state_ = State::DataCr;
            }
            return;
        case State::Iac:
            if (byte == kIac) {
                data += static_cast<char>(byte);
                state_ = State::Data;
                return;
            }
            feedCommand(byte);
            return;
        case State::Verb:
            state_ = State::Data;
            events.onVerb(verb_, byte);
            return;
        case State::SubOption:
            subOption_ = byte;
            sub_.clear();
            state_ = State::Sub;
            return;
        case State::Sub:
        case State::SubIac:
            feedSub(byte, events);
            return;
        case State::SubDiscard:
        case State::SubDiscardIac:
            feedDiscard(byte);
            return;
    }
}

// The byte after a lone IAC.
void TelnetDecoder::feedCommand(uint8_t byte) {
    if (isVerb(byte)) {
        verb_ = byte;
        state_ = State::Verb;
    } else if (byte == kSb) {
        state_ = State::SubOption;
    } else {
        state_ = State::Data;  // NOP, GA, SE out of place, or no command at all
    }
}

void TelnetDecoder::feedSub(uint8_t byte, TelnetEvents& events) {
    if (state_ == State::SubIac) {
        if (byte == kSe) {
            state_ = State::Data;
            events.onSubnegotiation(subOption_, sub_);
            sub_.clear();
            return;
        }
        if (byte != kIac) {
            // The server lost its IAC SE: the subnegotiation is void, the command stands.
            ++dropped_;
            sub_.clear();
            feedCommand(byte);
            return;
        }
        state_ = State::Sub;  // IAC IAC: one 0xFF of the payload
    } else if (byte == kIac) {
        state_ = State::SubIac;
        return;
    }
    if (sub_.size() == kMaxSubnegotiation) {
        ++dropped_;
        sub_.clear();
        state_ = State::SubDiscard;
        return;
    }
    sub_ += static_cast<char>(byte);
}

// Inside a subnegotiation too long to keep: nothing counts until it ends.
void TelnetDecoder::feedDiscard(uint8_t byte) {
    if (state_ == State::SubDiscard) {
        if (byte == kIac) state_ = State::SubDiscardIac;
        return;
    }
    if (byte == kSe) {
        state_ = State::Data;
    } else if (byte == kIac) {
        state_ = State::SubDiscard;
    } else {
        feedCommand(byte);
    }
}

namespace {
// The three options the client takes part in, by slot; the rest have none.
int slotOf(uint8_t option) {
    switch (option) {
        case kOptionBinary: return 0;
        case kOptionSuppressGoAhead: return 1;
        case kOptionComPort: return 2;
        default: return -1;
    }
}
}  // namespace

// Both sides of the three; the server's COM-PORT-OPTION is taken when offered, never asked for.
bool TelnetOptions::wanted(uint8_t option) { return slotOf(option) >= 0; }

void TelnetOptions::appendOffers(std::string& out) {
    for (uint8_t option : {kOptionBinary, kOptionSuppressGoAhead, kOptionComPort}) {
        int slot = slotOf(option);
        local_[slot] = OptionState::WantingYes;
        appendVerb(out, kWill, option);
        if (option == kOptionComPort) continue;
        remote_[slot] = OptionState::WantingYes;
        appendVerb(out, kDo, option);
    }
}

void TelnetOptions::onVerb(uint8_t verb, uint8_t option, std::string& reply) {
    int slot = slotOf(option);
    OptionState none = OptionState::No;
    bool aboutUs = verb == kDo || verb == kDont;
    OptionState& state = slot < 0 ? none : (aboutUs ? local_[slot] : remote_[slot]);
    bool enable = verb == kDo || verb == kWill;
    answer(state, enable, wanted(option), aboutUs ? kWill : kDo, aboutUs ? kWont : kDont, option, reply);
}

// One side's answer to the server's enable or disable; yes and no are the verbs that
// say it from the client.
void TelnetOptions::answer(OptionState& state, bool enable, bool wanted, uint8_t yes, uint8_t no, uint8_t option,
                           std::string& reply) {
    switch (state) {
        case OptionState::No:
            if (!enable) return;
            if (wanted) state = OptionState::Yes;
            appendVerb(reply, wanted ? yes : no, option);
            return;
        case OptionState::Yes:
            if (enable) return;
            state = OptionState::No;
            appendVerb(reply, no, option);
            return;
        case OptionState::WantingYes:
        case OptionState::WantingNo:
            // The answer to what the client asked; a refusal of a WantingYes ends at No.
            state = enable && state == OptionState::WantingYes ? OptionState::Yes : OptionState::No;
            return;
    }
}

OptionState TelnetOptions::local(uint8_t option) const {
    int slot = slotOf(option);
    return slot < 0 ? OptionState::No : local_[slot];
}

OptionState TelnetOptions::remote(uint8_t option) const {
    int slot = slotOf(option);
    return slot < 0 ? OptionState::No : remote_[slot];
}

}  // namespace serial::network
