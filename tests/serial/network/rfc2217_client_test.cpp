// The RFC 2217 client session: what it offers, every request on the wire and its answer,
// the two deadlines on an injected clock, and servers that do not behave.
#include <gtest/gtest.h>

#include "serial/network/rfc2217_client.h"
#include "wire_bytes.h"

namespace {

using namespace serial::network;
using test_support::wire;

const std::string kPort = "rfc2217://lab:4001";
constexpr uint64_t kStart = 5000;

// ser2net 4.3's greeting: WILL SGA, DO SGA, WILL ECHO, DONT ECHO, DO BINARY, WILL BINARY,
// DO COM-PORT-OPTION.
const std::string kGreeting = wire({0xFF, 0xFB, 3, 0xFF, 0xFD, 3, 0xFF, 0xFB, 1, 0xFF, 0xFE, 1, 0xFF, 0xFD, 0,
                                    0xFF, 0xFB, 0, 0xFF, 0xFD, 44});
// The one reply kGreeting draws, DONT ECHO. Its verbs for options 0, 3 and 44 answer the client's
// own offers, except that none of them needs a reply, and its DONT ECHO concerns an option that is
// already off.
const std::string kRefuseEcho = wire({0xFF, 0xFE, 1});

// Frames the payload as IAC SB 44 ... IAC SE without doubling a 0xFF inside it, so a payload given
// here must hold none. appendSubnegotiation is the one to use where a value may contain 0xFF.
std::string subnegotiation(std::initializer_list<int> payload) {
    return wire({0xFF, 0xFA, 44}) + wire(payload) + wire({0xFF, 0xF0});
}

// Each test gets a new client that has not been started. The send string is only appended to by
// requests, so after several of them it holds all they wrote; what the client sends while
// receiving goes to SessionOutput instead.
class Rfc2217ClientTest : public ::testing::Test {
protected:
    // Uses a new SessionOutput each time, so a test sees only what these bytes caused. The clock
    // stands at kStart unless a test passes another time.
    SessionOutput receive(const std::string& bytes, uint64_t nowMs = kStart) {
        SessionOutput out;
        client.receive(bytes.data(), bytes.size(), nowMs, out);
        return out;
    }
    // Leaves the client with port control taken and no request pending, so a request made
    // afterwards is written at once and its one-second deadline runs from the time it is given.
    void connect() {
        client.start(kStart);
        SessionOutput out = receive(kGreeting);
        ASSERT_EQ(out.send, kRefuseEcho);
        ASSERT_EQ(client.control(), PortControl::Taken);
    }

    Rfc2217Client client{kPort};
    std::string send;
};

TEST_F(Rfc2217ClientTest, OffersBinaryAndSuppressGoAheadBothWaysAndComPortOption) {
    // The bytes read WILL 0, DO 0, WILL 3, DO 3, WILL 44. Binary and suppress-go-ahead are offered
    // for both directions, but COM-PORT-OPTION only for the client's side.
    EXPECT_EQ(client.start(kStart),
              wire({0xFF, 0xFB, 0, 0xFF, 0xFD, 0, 0xFF, 0xFB, 3, 0xFF, 0xFD, 3, 0xFF, 0xFB, 44}));
    EXPECT_EQ(client.control(), PortControl::Negotiating);
    EXPECT_EQ(client.nextDeadline(), kStart + 2000);
}

// A request of kind with the link's code (or rate, or on as 1).
void ask(Rfc2217Client& client, PortRequest kind, uint32_t code, std::string& send) {
    // Gives the differently typed request calls one shape, so that a table can drive them. For DTR
    // and RTS a code other than 0 means on.
    switch (kind) {
        case PortRequest::BaudRate: client.requestBaudRate(code, kStart, send); break;
        case PortRequest::DataSize: client.requestDataSize(static_cast<uint8_t>(code), kStart, send); break;
        case PortRequest::Parity: client.requestParity(static_cast<uint8_t>(code), kStart, send); break;
        case PortRequest::StopSize: client.requestStopBits(static_cast<uint8_t>(code), kStart, send); break;
        case PortRequest::FlowControl: client.requestFlowControl(static_cast<uint8_t>(code), kStart, send); break;
        case PortRequest::Dtr: client.requestDtr(code != 0, kStart, send); break;
        case PortRequest::Rts: client.requestRts(code != 0, kStart, send); break;
    }
}

struct RequestCase {
    PortRequest kind;
    uint32_t code;
    std::string payload;  // the subnegotiation's, after COM-PORT-OPTION
};

TEST_F(Rfc2217ClientTest, EveryRequestOnTheWireAndItsAnswerConfirmsIt) {
    using K = PortRequest;
    // The baud rate goes as four bytes, highest first: 115200 is 0x0001C200, hence 0, 1, 0xC2, 0.
    // Parity codes go out one higher, but stop bits and flow control are not in step with the
    // wire: code 1 is sent as 3 and code 2 as 2. Flow control, DTR and RTS share command 5 and
    // differ only in the value. Rate 0x1FF is there because its last byte equals IAC.
    const RequestCase cases[] = {
        {K::BaudRate, 115200, wire({1, 0, 1, 0xC2, 0})}, {K::BaudRate, 0x1FF, wire({1, 0, 0, 1, 0xFF})},
        {K::DataSize, 5, wire({2, 5})},      {K::DataSize, 8, wire({2, 8})},
        {K::Parity, 0, wire({3, 1})},        {K::Parity, 1, wire({3, 2})},
        {K::Parity, 2, wire({3, 3})},        {K::Parity, 3, wire({3, 4})},
        {K::Parity, 4, wire({3, 5})},        {K::StopSize, 0, wire({4, 1})},
        {K::StopSize, 1, wire({4, 3})},      {K::StopSize, 2, wire({4, 2})},
        {K::FlowControl, 0, wire({5, 1})},   {K::FlowControl, 1, wire({5, 3})},
        {K::FlowControl, 2, wire({5, 2})},   {K::Dtr, 1, wire({5, 8})},
        {K::Dtr, 0, wire({5, 9})},           {K::Rts, 1, wire({5, 11})},
        {K::Rts, 0, wire({5, 12})},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.code));
        // A session of its own for each case, so an unanswered request or a deadline cannot leak
        // into the next one.
        Rfc2217Client session(kPort);
        session.start(kStart);
        SessionOutput greeted;
        session.receive(kGreeting.data(), kGreeting.size(), kStart, greeted);
        std::string sent;
        ask(session, c.kind, c.code, sent);
        std::string expected;
        // The table holds payloads before escaping; this call doubles the 0xFF of rate 0x1FF, so
        // the wire carries 1, 0, 0, 1, 0xFF, 0xFF.
        appendSubnegotiation(expected, 44, c.payload);
        EXPECT_EQ(sent, expected);
        EXPECT_TRUE(session.awaiting(c.kind));
        EXPECT_EQ(session.nextDeadline(), kStart + 1000);
        std::string answer = c.payload;
        // A server answers with the command's number plus 100 and the value in force. Command 1
        // comes back as 101, and the unchanged value after it is what confirms the request.
        answer[0] = static_cast<char>(answer[0] + 100);
        std::string answered;
        appendSubnegotiation(answered, 44, answer);
        SessionOutput out;
        session.receive(answered.data(), answered.size(), kStart + 10, out);
        EXPECT_FALSE(session.awaiting(c.kind));
        EXPECT_TRUE(out.notices.empty());
        EXPECT_EQ(out.send, "");
        // The negotiation deadline ended when control was taken and the request's ended with its
        // answer, so none is left.
        EXPECT_EQ(session.nextDeadline(), kNoDeadline);
    }
}

TEST_F(Rfc2217ClientTest, RequestsWaitForControlAndGoOutInOrderOnceTaken) {
    client.start(kStart);
    client.requestDtr(true, kStart, send);
    client.requestLine(9600, 8, 0, 0, kStart, send);
    // Replaces the line settings asked for just before: while requests wait, only the latest of
    // each kind is kept, so 9600 8N1 never reaches the wire.
    client.requestLine(115200, 7, 2, 2, kStart, send);
    EXPECT_EQ(send, "");
    EXPECT_EQ(client.nextDeadline(), kStart + 2000);
    SessionOutput out = receive(kGreeting, kStart + 300);
    // Waiting requests leave in order of kind, not of call: DTR was asked for first and goes last,
    // after baud rate, data size, parity and stop bits.
    EXPECT_EQ(out.send, kRefuseEcho + subnegotiation({1, 0, 1, 0xC2, 0}) + subnegotiation({2, 7}) +
                            subnegotiation({3, 3}) + subnegotiation({4, 2}) + subnegotiation({5, 8}));
    // The second allowed for an answer counts from the sending at kStart + 300, not from the
    // request at kStart, which gives kStart + 1300.
    EXPECT_EQ(client.nextDeadline(), kStart + 1300);
}

TEST_F(Rfc2217ClientTest, AServerThatNeverNegotiatesLeavesItWithoutControlAfterTwoSeconds) {
    client.start(kStart);
    client.requestBaudRate(115200, kStart, send);
    // The deadline is inclusive: nothing happens at 1999 ms, and at 2000 ms the session gives up
    // on control.
    EXPECT_TRUE(client.expire(kStart + 1999).empty());
    EXPECT_EQ(client.expire(kStart + 2000),
              std::vector<std::string>{
                  "useSerial:: rfc2217://lab:4001 did not take port control in 2 s; going on without it"});
    EXPECT_EQ(client.control(), PortControl::Without);
    EXPECT_EQ(client.nextDeadline(), kNoDeadline);
    // The rate that was waiting is dropped along with the negotiation and gets no notice of its
    // own.
    EXPECT_FALSE(client.awaiting(PortRequest::BaudRate));
    client.requestDtr(false, kStart + 2100, send);
    EXPECT_EQ(send, "");
    EXPECT_EQ(receive(kGreeting, kStart + 2200).send, kRefuseEcho);  // late: answered, nothing sent
    EXPECT_TRUE(client.expire(kStart + 9000).empty());
}

TEST_F(Rfc2217ClientTest, ARefusalOrAWithdrawalSaysSoOnce) {
    client.start(kStart);
    // Two DONT 44 in a row; the second finds control already given up and must add no second
    // notice.
    SessionOutput out = receive(wire({0xFF, 0xFE, 44, 0xFF, 0xFE, 44}));
    EXPECT_EQ(out.notices,
              std::vector<std::string>{"useSerial:: rfc2217://lab:4001 refused port control; going on without it"});
    EXPECT_EQ(client.control(), PortControl::Without);

    Rfc2217Client taken(kPort);
    taken.start(kStart);
    SessionOutput greeted, withdrawn;
    taken.receive(kGreeting.data(), kGreeting.size(), kStart, greeted);
    taken.requestRts(true, kStart, send);
    const std::string dont = wire({0xFF, 0xFE, 44});
    // Control was in force here, so the DONT is a change and has to be acknowledged with WONT 44.
    // A refusal of a pending offer needs no such reply.
    taken.receive(dont.data(), dont.size(), kStart, withdrawn);
    EXPECT_EQ(withdrawn.send, wire({0xFF, 0xFC, 44}));
    EXPECT_EQ(withdrawn.notices,
              std::vector<std::string>{"useSerial:: rfc2217://lab:4001 stopped port control; going on without it"});
    // The RTS request was still unanswered when control went away. It is forgotten then, so no
    // "did not confirm" follows later.
    EXPECT_TRUE(taken.expire(kStart + 5000).empty());
}

TEST_F(Rfc2217ClientTest, ARequestNotConfirmedInOneSecondIsNamedOnceAndTheSessionGoesOn) {
    connect();
    client.requestDtr(true, kStart, send);
    client.requestBaudRate(57600, kStart + 400, send);
    // Each request keeps its own deadline and the nearest is reported: DTR at 1000 ms first, then
    // the baud rate at 400 + 1000 = 1400 ms.
    EXPECT_EQ(client.nextDeadline(), kStart + 1000);
    EXPECT_TRUE(client.expire(kStart + 999).empty());
    EXPECT_EQ(client.expire(kStart + 1000),
              std::vector<std::string>{"useSerial:: rfc2217://lab:4001 did not confirm DTR on; going on"});
    EXPECT_EQ(client.nextDeadline(), kStart + 1400);
    EXPECT_EQ(client.expire(kStart + 1500),
              std::vector<std::string>{"useSerial:: rfc2217://lab:4001 did not confirm baud rate 57600; going on"});
    EXPECT_EQ(client.nextDeadline(), kNoDeadline);
    // An answer that comes after its request was given up is taken silently, and the device bytes
    // behind it still get through.
    SessionOutput late = receive(subnegotiation({105, 8}) + "ok", kStart + 1600);
    EXPECT_TRUE(late.notices.empty());
    EXPECT_EQ(late.data, "ok");
}

TEST_F(Rfc2217ClientTest, AnAnswerOtherThanAskedIsNamed) {
    connect();
    client.requestBaudRate(115200, kStart, send);
    client.requestParity(4, kStart, send);
    // 0x2580 is 9600, and parity 1 on the wire is none, while code 4 had asked for space, which is
    // 5 on the wire. Both answers count as answers, but each differs from its request and is
    // named.
    SessionOutput out = receive(subnegotiation({101, 0, 0, 0x25, 0x80}) + subnegotiation({103, 1}));
    EXPECT_EQ(out.notices, (std::vector<std::string>{
                               "useSerial:: rfc2217://lab:4001 set baud rate 9600 instead of baud rate 115200",
                               "useSerial:: rfc2217://lab:4001 set parity none instead of parity space"}));
    // The rate kept is the one the server reported, not the one requested.
    EXPECT_EQ(client.confirmedBaudRate(), 9600u);
}

TEST_F(Rfc2217ClientTest, TheAnswerToAReplacedRequestIsNoMismatch) {
    connect();
    client.requestDtr(false, kStart, send);  // a reset pulse's two steps
    client.requestDtr(true, kStart + 100, send);
    // Value 9 answers the earlier DTR off. It differs from the DTR on now awaited, yet it is
    // neither reported nor taken as the answer to it.
    SessionOutput first = receive(subnegotiation({105, 9}), kStart + 150);
    EXPECT_TRUE(first.notices.empty());
    EXPECT_TRUE(client.awaiting(PortRequest::Dtr));
    SessionOutput second = receive(subnegotiation({105, 8}), kStart + 200);
    EXPECT_TRUE(second.notices.empty());
    EXPECT_FALSE(client.awaiting(PortRequest::Dtr));
}

TEST_F(Rfc2217ClientTest, KeepsTheDevicesBytesExactAndTheServersNotifications) {
    connect();
    // With binary agreed both ways, CR NUL stays two bytes and only the doubled IAC shrinks to
    // one. Notifications 107 (modem state) and 106 (line state) are lifted out, so 'a' and 'b' end
    // up in one run of data.
    SessionOutput out = receive(wire({'a', 0xFF, 0xFF, '\r', 0}) + subnegotiation({107, 0x30}) +
                                subnegotiation({106, 0x60}) + wire({'b'}));
    EXPECT_EQ(out.data, wire({'a', 0xFF, '\r', 0, 'b'}));
    EXPECT_EQ(client.modemState(), 0x30);
    EXPECT_EQ(client.lineState(), 0x60);
    std::string sent;
    const std::string data = wire({0xFF, '\r', 0});
    client.encodeData(data.data(), data.size(), sent);
    EXPECT_EQ(sent, wire({0xFF, 0xFF, '\r', 0}));
}

TEST_F(Rfc2217ClientTest, AServerRefusingBinaryIsReadAndWrittenAsAVirtualTerminal) {
    client.start(kStart);
    // WONT 0 and DONT 0 turn binary down in both directions. The device bytes follow in the same
    // buffer, so the change to CR NUL decoding must take effect in the middle of a receive call.
    SessionOutput out = receive(wire({0xFF, 0xFC, 0, 0xFF, 0xFE, 0, 'a', '\r', 0, 'b'}));
    EXPECT_EQ(out.data, "a\rb");
    std::string sent;
    client.encodeData("\r\n", 2, sent);
    // The NUL follows each CR, even one before LF, and the LF then goes as it is.
    EXPECT_EQ(sent, wire({'\r', 0, '\n'}));
}

// A whole session's stream gives the same at any cut.
TEST_F(Rfc2217ClientTest, ASessionSplitAtEveryByteGivesTheSame) {
    // Has a piece of each sort for a cut to fall into: verbs, a doubled IAC, a rate answer, an
    // offer of an option the client refuses (24) and the DTR answer.
    const std::string stream = kGreeting + wire({'x', 0xFF, 0xFF}) + subnegotiation({101, 0, 0, 0x25, 0x80}) +
                               wire({0xFF, 0xFB, 24}) + subnegotiation({105, 8}) + "y";
    auto run = [&](size_t cut) {
        Rfc2217Client session(kPort);
        session.start(kStart);
        std::string requests;
        // Asked for before the greeting, so both requests wait and go out while the stream is
        // read; the 101 and 105 later in the stream then answer them.
        session.requestBaudRate(9600, kStart, requests);
        session.requestDtr(true, kStart, requests);
        // Both parts add to the same output, so the result can be compared with that of the uncut
        // stream.
        SessionOutput out;
        session.receive(stream.data(), cut, kStart, out);
        session.receive(stream.data() + cut, stream.size() - cut, kStart, out);
        return std::make_tuple(out.data, out.send, out.notices, session.awaiting(PortRequest::Dtr));
    };
    // A cut at the end makes the second part empty, which is the uncut run; cut 0 below makes the
    // first part empty.
    const auto whole = run(stream.size());
    EXPECT_EQ(std::get<0>(whole), wire({'x', 0xFF, 'y'}));
    EXPECT_FALSE(std::get<3>(whole));
    for (size_t cut = 0; cut < stream.size(); ++cut) ASSERT_EQ(run(cut), whole) << "cut at " << cut;
}

// Garbage from a deterministic generator: replies stay within a verb's size for each
// three bytes taken, notices within one for each request and the negotiation.
TEST_F(Rfc2217ClientTest, AHostileServersGarbageGetsABoundedReply) {
    client.start(kStart);
    client.requestLine(115200, 8, 0, 0, kStart, send);
    client.requestDtr(true, kStart, send);
    client.requestRts(true, kStart, send);
    uint32_t state = 12345;
    std::string garbage;
    for (int i = 0; i < 1 << 16; ++i) {
        // A linear congruential generator with a fixed seed, so a failure repeats exactly. The
        // byte comes from bits 16 to 23 of the state.
        state = state * 1103515245u + 12345u;
        uint8_t byte = static_cast<uint8_t>(state >> 16);
        // 86 of the 256 byte values divide by 3, so about a third of the stream is IAC.
        garbage += static_cast<char>(byte % 3 == 0 ? 0xFF : byte);  // plenty of IACs
    }
    size_t notices = 0;
    for (size_t at = 0; at < garbage.size(); at += 1000) {
        SessionOutput out;
        // 65536 bytes in steps of 1000 leave a last piece of 536.
        size_t length = std::min<size_t>(1000, garbage.size() - at);
        client.receive(garbage.data() + at, length, kStart, out);
        // The requests that waited take 45 bytes: 10 for the baud rate and 7 each for data size,
        // parity, stop bits, DTR and RTS. The 64 leaves room for them and for a verb begun in the
        // piece before.
        EXPECT_LE(out.send.size(), length + 64);  // verbs, and once the requests that waited
        notices += out.notices.size();
    }
    // Ten seconds on, both kinds of deadline have passed whatever the garbage did. Six requests
    // and the negotiation make at most seven notices, within the ten allowed.
    notices += client.expire(kStart + 10000).size();
    EXPECT_LE(notices, 10u);
    EXPECT_EQ(client.nextDeadline(), kNoDeadline);
}

}  // namespace
