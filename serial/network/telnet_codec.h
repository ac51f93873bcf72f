// Telnet's framing as pure code: no sockets, no clock. The decoder splits what a server
// sends into the device's bytes, option verbs and subnegotiations; the options keep
// each side's state of the few options the client wants and refuse the rest. Neither
// does anything per input beyond a bounded amount of work and reply, whatever the
// server sends, and a stream split anywhere decodes as the whole stream does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace serial::network {

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kOptionBinary = 0;
constexpr uint8_t kOptionSuppressGoAhead = 3;
constexpr uint8_t kOptionComPort = 44;
}  // namespace telnet

// The longest subnegotiation payload kept (the option byte not counted); a longer one is
// dropped whole. RFC 2217's longest is a few bytes, a signature text aside.
constexpr size_t kMaxSubnegotiation = 128;

// Appends data to out with every IAC doubled, so that the server passes it on as a byte.
// crNul: the peer reads us as a network virtual terminal (it refused binary), so a CR
// goes out as CR NUL and reaches the device as a CR alone.
void appendEscaped(std::string& out, const char* data, size_t length, bool crNul = false);

// Appends IAC verb option.
void appendVerb(std::string& out, uint8_t verb, uint8_t option);

// Appends IAC SB option payload IAC SE, the payload's IACs doubled.
void appendSubnegotiation(std::string& out, uint8_t option, const std::string& payload);

// What the decoder hands on besides the device's bytes.
class TelnetEvents {
public:
    virtual ~TelnetEvents() = default;
    // IAC WILL / WONT / DO / DONT option.
    virtual void onVerb(uint8_t verb, uint8_t option) = 0;
    // A whole subnegotiation, its IAC IAC undoubled; never longer than kMaxSubnegotiation.
    virtual void onSubnegotiation(uint8_t option, const std::string& payload) = 0;
};

// Splits the server's stream, keeping a partial sequence between calls.
class TelnetDecoder {
public:
    TelnetDecoder() { sub_.reserve(kMaxSubnegotiation); }

    // Appends the device's bytes to data (IAC IAC as one 0xFF) and hands verbs and
    // subnegotiations to events as each ends. Other two-byte commands (NOP, GA, ...) and
    // IAC before a byte that is no command are dropped. A subnegotiation longer than the
    // bound is dropped whole: its bytes up to IAC SE are neither data nor an event.
    void feed(const char* bytes, size_t length, std::string& data, TelnetEvents& events);

    // The server reads as a network virtual terminal (it refused to send binary): CR NUL
    // then stands for CR alone. Off by default, which keeps every byte as it came.
    void setCrNul(bool on) { crNul_ = on; }

    // Sequences dropped for their length since the start, for tests and a diagnosis.
    uint64_t droppedSequences() const { return dropped_; }
    // The bytes of a subnegotiation held until its end; never more than the bound.
    size_t heldBytes() const { return sub_.size(); }

private:
    enum class State : uint8_t { Data, DataCr, Iac, Verb, SubOption, Sub, SubIac, SubDiscard, SubDiscardIac };
    void feedByte(uint8_t byte, std::string& data, TelnetEvents& events);
    void feedCommand(uint8_t byte);
    void feedSub(uint8_t byte, TelnetEvents& events);
    void feedDiscard(uint8_t byte);

    State state_ = State::Data;
    bool crNul_ = false;
    uint8_t verb_ = 0;
    uint8_t subOption_ = 0;
    std::string sub_;
    uint64_t dropped_ = 0;
};

// Each side's state of one option (RFC 1143's, without its queue): a change the client
// asked for waits in Wanting*, and every answer arrives once.
enum class OptionState : uint8_t { No, Yes, WantingNo, WantingYes };

// The option state of a session: the client wants BINARY and SUPPRESS-GO-AHEAD both ways
// and COM-PORT-OPTION on its own side (and accepts the server's), and refuses every
// other option. A reply is sent only when a state changes, so a server that repeats
// itself gets no more than one verb back for each verb it sends, and none loops.
class TelnetOptions {
public:
    // The offers that open the session; each wanted option goes to WantingYes.
    void appendOffers(std::string& out);
    // Answers the server's verb into reply (at most one verb).
    void onVerb(uint8_t verb, uint8_t option, std::string& reply);

    // The client's side of option (WILL by us, DO by the server).
    OptionState local(uint8_t option) const;
    // The server's side of option (WILL by the server, DO by us).
    OptionState remote(uint8_t option) const;

private:
    static bool wanted(uint8_t option);
    static void answer(OptionState& state, bool enable, bool wanted, uint8_t yes, uint8_t no, uint8_t option,
                       std::string& reply);

    OptionState local_[3] = {OptionState::No, OptionState::No, OptionState::No};
    OptionState remote_[3] = {OptionState::No, OptionState::No, OptionState::No};
};

}  // namespace serial::network
