// Telnet's framing: IAC doubling both ways, commands and subnegotiations split out of the
// device's bytes at any split of the stream, overlong sequences dropped, and the option
// answers that never loop.
#include <gtest/gtest.h>

#include "serial/network/telnet_codec.h"
#include "wire_bytes.h"

namespace {

using namespace serial::network;
using namespace serial::network::telnet;
using test_support::wire;

// The events in order, as text.
class EventLog : public TelnetEvents {
public:
    // Verbs print in decimal, so the expected texts show WILL as 251, WONT as 252, DO as 253 and
    // DONT as 254.
    void onVerb(uint8_t verb, uint8_t option) override {
        text += "verb " + std::to_string(verb) + " " + std::to_string(option) + ";";
    }
    void onSubnegotiation(uint8_t option, const std::string& payload) override {
        text += "sb " + std::to_string(option) + " [" + payload + "];";
    }
    std::string text;
};

// What a stream must decode to: the device's bytes, the events as EventLog writes them, and how
// many subnegotiations were thrown away.
struct Decoded {
    std::string data;
    std::string events;
    uint64_t dropped;
    bool operator==(const Decoded& other) const {
        return data == other.data && events == other.events && dropped == other.dropped;
    }
};

// Feeds one decoder the stream in pieces that end at each cut, then the rest; no cuts means one
// feed. The cuts are offsets from the start and must ascend within the stream, because cut - from
// is unsigned.
Decoded decodeInParts(const std::string& stream, std::initializer_list<size_t> cuts, bool crNul = false) {
    TelnetDecoder decoder;
    decoder.setCrNul(crNul);
    EventLog events;
    std::string data;
    size_t from = 0;
    for (size_t cut : cuts) {
        decoder.feed(stream.data() + from, cut - from, data, events);
        from = cut;
    }
    decoder.feed(stream.data() + from, stream.size() - from, data, events);
    return {data, events.text, decoder.droppedSequences()};
}

TEST(TelnetEscape, DoublesIacAndAddsNulAfterCrOnlyForAVirtualTerminal) {
    // With crNul set, each CR gets its NUL without a look at what follows: "\r\n\r" becomes CR NUL
    // LF CR NUL, the last CR included. Without it CR passes unchanged, and IAC is doubled either
    // way.
    struct Case {
        std::string data;
        bool crNul;
        std::string sent;
    } cases[] = {
        {"", false, ""},
        {wire({0xFF}), false, wire({0xFF, 0xFF})},
        {wire({'a', 0xFF, 0xFF, 0, '\r', 'b'}), false, wire({'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, '\r', 'b'})},
        {"\r\n\r", true, wire({'\r', 0, '\n', '\r', 0})},
        {wire({0xFF, '\r'}), true, wire({0xFF, 0xFF, '\r', 0})},
    };
    for (const Case& c : cases) {
        std::string sent;
        appendEscaped(sent, c.data.data(), c.data.size(), c.crNul);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST(TelnetEscape, SubnegotiationPayloadHasItsIacDoubled) {
    std::string sent;
    // Only the payload's 0xFF is doubled. The IAC that opens the sequence and the one before SE
    // stay single, or the receiver would read them as data.
    appendSubnegotiation(sent, kOptionComPort, wire({1, 0, 0, 0, 0xFF}));
    EXPECT_EQ(sent, wire({0xFF, 0xFA, 44, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0}));
}

struct DecodeCase {
    const char* what;
    std::string stream;
    Decoded decoded;
    bool crNul = false;
};

std::vector<DecodeCase> decodeCases() {
    // One byte over the limit and exactly at it, so that the two cases below fix where keeping
    // ends and dropping starts.
    const std::string overlong(kMaxSubnegotiation + 1, 'x');
    const std::string longest(kMaxSubnegotiation, 'y');
    // The count rises only for a subnegotiation that is overlong or cut short, and once for each
    // even if it is both. Other two-byte commands vanish uncounted, a stray IAC SE among them.
    // Where a verb turns up inside a subnegotiation, the payload is lost but the verb is still
    // delivered. In the virtual terminal case only a NUL directly after CR is removed: CR 0xFF NUL
    // keeps its NUL, and CR CR NUL gives two CRs.
    return {
        {"bytes as they are", wire({'a', 0, '\r', 0, '\r', '\n', 0x7F, 0xFE}), {wire({'a', 0, '\r', 0, '\r', '\n', 0x7F, 0xFE}), "", 0}},
        {"IAC IAC is one 0xFF", wire({0xFF, 0xFF, 'a', 0xFF, 0xFF, 0xFF, 0xFF}), {wire({0xFF, 'a', 0xFF, 0xFF}), "", 0}},
        {"verbs between bytes", wire({'a', 0xFF, 0xFB, 1, 'b', 0xFF, 0xFE, 44}), {"ab", "verb 251 1;verb 254 44;", 0}},
        {"a verb's option may be 0xFF", wire({0xFF, 0xFD, 0xFF, 'a'}), {"a", "verb 253 255;", 0}},
        {"other commands dropped", wire({'a', 0xFF, 0xF1, 'b', 0xFF, 0xF9, 0xFF, 0xF0, 0xFF, 'A', 'c'}), {"abc", "", 0}},
        {"subnegotiation", wire({'a', 0xFF, 0xFA, 44, 'p', 0xFF, 0xFF, 'q', 0xFF, 0xF0, 'b'}),
         {"ab", "sb 44 [p\xFFq];", 0}},
        {"empty subnegotiation", wire({0xFF, 0xFA, 44, 0xFF, 0xF0}), {"", "sb 44 [];", 0}},
        {"the longest kept", wire({0xFF, 0xFA, 44}) + longest + wire({0xFF, 0xF0}), {"", "sb 44 [" + longest + "];", 0}},
        {"a longer one dropped whole", wire({0xFF, 0xFA, 44}) + overlong + wire({0xFF, 0xFF, 0xFF, 0xF0}) + "z",
         {"z", "", 1}},
        {"a lost IAC SE voids it, the command stands",
         wire({0xFF, 0xFA, 44, 1, 2, 0xFF, 0xFB, 3, 'z'}), {"z", "verb 251 3;", 1}},
        {"a lost IAC SE after an overlong one", wire({0xFF, 0xFA, 44}) + overlong + wire({0xFF, 0xFD, 3, 'z'}),
         {"z", "verb 253 3;", 1}},
        {"CR NUL is CR for a virtual terminal", wire({'\r', 0, 'a', '\r', '\n', '\r', 0xFF, 0xFF, 0, '\r', '\r', 0}),
         {wire({'\r', 'a', '\r', '\n', '\r', 0xFF, 0, '\r', '\r'}), "", 0}, true},
    };
}

TEST(TelnetDecoder, SplitsTheStreamTheSameAtEveryCut) {
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeInParts(c.stream, {}, c.crNul), c.decoded);
        // Cuts at 0 and at the full size are included, so an empty first or last piece must change
        // nothing.
        for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
            ASSERT_EQ(decodeInParts(c.stream, {cut}, c.crNul), c.decoded) << "cut at " << cut;
        }
        TelnetDecoder decoder;
        decoder.setCrNul(c.crNul);
        EventLog events;
        std::string data;
        // One cut tests a single break; here the decoder must carry its state over each byte,
        // through IAC, verb, option and payload alike.
        for (char byte : c.stream) decoder.feed(&byte, 1, data, events);
        EXPECT_EQ((Decoded{data, events.text, decoder.droppedSequences()}), c.decoded) << "a byte at a time";
    }
}

TEST(TelnetDecoder, AnEndlessSubnegotiationHoldsNothingAndEndsAtItsIacSe) {
    TelnetDecoder decoder;
    EventLog events;
    std::string data;
    // Opens a subnegotiation and leaves it open. The loop below adds 256 times 4096 bytes, 1 MiB,
    // with no IAC among them.
    const std::string chunk = wire({0xFF, 0xFA, 44}) + std::string(4096, 'x');
    decoder.feed(chunk.data(), chunk.size(), data, events);
    const std::string more(4096, 'y');
    for (int i = 0; i < 256; ++i) decoder.feed(more.data(), more.size(), data, events);
    EXPECT_EQ(data, "");
    EXPECT_EQ(events.text, "");
    // Even after dropping that much, the decoder must recognise IAC SE and hand on the bytes
    // behind it as data again.
    const std::string end = wire({0xFF, 0xF0}) + "ok";
    decoder.feed(end.data(), end.size(), data, events);
    EXPECT_EQ(data, "ok");
    EXPECT_EQ(decoder.droppedSequences(), 1u);
}

// The client's replies to a server's verbs, from the offers on.
struct OptionCase {
    const char* what;
    std::string verbs;  // the server's, three bytes each
    std::string replies;
};

TEST(TelnetOptions, AnswersEachChangeOnceAndRefusesOtherOptions) {
    // The replies are those after the offers. A DO 0 that accepts an offer gets none, a later DONT
    // 0 gets WONT 0, and another DO 0 gets WILL 0. WILL 44 is answered with DO, since the client
    // had offered only its own side of that option. Refusals leave no state behind, so an option
    // refused once is refused again when it is offered again.
    const OptionCase cases[] = {
        {"the offers' answers", wire({0xFF, 0xFD, 0, 0xFF, 0xFB, 0, 0xFF, 0xFD, 3, 0xFF, 0xFB, 3, 0xFF, 0xFD, 44}), ""},
        {"answers repeated", wire({0xFF, 0xFD, 0, 0xFF, 0xFD, 0, 0xFF, 0xFB, 0, 0xFF, 0xFB, 0}), ""},
        {"other options refused each time", wire({0xFF, 0xFB, 1, 0xFF, 0xFD, 1, 0xFF, 0xFB, 1, 0xFF, 0xFD, 24}),
         wire({0xFF, 0xFE, 1, 0xFF, 0xFC, 1, 0xFF, 0xFE, 1, 0xFF, 0xFC, 24})},
        {"disabling what is off is not answered", wire({0xFF, 0xFE, 1, 0xFF, 0xFC, 1}), ""},
        {"a refusal of an offer is not answered", wire({0xFF, 0xFE, 0, 0xFF, 0xFC, 3}), ""},
        {"off and on again", wire({0xFF, 0xFD, 0, 0xFF, 0xFE, 0, 0xFF, 0xFD, 0}), wire({0xFF, 0xFC, 0, 0xFF, 0xFB, 0})},
        {"the server's COM-PORT-OPTION taken", wire({0xFF, 0xFB, 44}), wire({0xFF, 0xFD, 44})},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetOptions options;
        std::string offers;
        options.appendOffers(offers);
        EXPECT_EQ(offers, wire({0xFF, 0xFB, 0, 0xFF, 0xFD, 0, 0xFF, 0xFB, 3, 0xFF, 0xFD, 3, 0xFF, 0xFB, 44}));
        std::string replies;
        // Each verb takes three bytes. The IAC at i is skipped, since onVerb takes only the verb
        // and the option.
        for (size_t i = 0; i + 2 < c.verbs.size(); i += 3) {
            options.onVerb(static_cast<uint8_t>(c.verbs[i + 1]), static_cast<uint8_t>(c.verbs[i + 2]), replies);
        }
        EXPECT_EQ(replies, c.replies);
    }
}

TEST(TelnetOptions, KeepsEachSidesState) {
    TelnetOptions options;
    std::string replies;
    options.appendOffers(replies);
    // The offers contain WILL 44 but no DO 44, so only the local side waits for an answer.
    EXPECT_EQ(options.local(kOptionComPort), OptionState::WantingYes);
    EXPECT_EQ(options.remote(kOptionComPort), OptionState::No);
    options.onVerb(kDo, kOptionComPort, replies);
    options.onVerb(kWont, kOptionBinary, replies);
    EXPECT_EQ(options.local(kOptionComPort), OptionState::Yes);
    EXPECT_EQ(options.remote(kOptionBinary), OptionState::No);
    // WONT 0 settles the server's side of binary alone; the client's own offer of it is still
    // open.
    EXPECT_EQ(options.local(kOptionBinary), OptionState::WantingYes);
    EXPECT_EQ(options.local(1), OptionState::No);
}

}  // namespace
