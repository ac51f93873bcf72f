// Any bytes as what an RFC 2217 server sends, with some requests waiting: a split
// anywhere decodes as the whole, the device's bytes survive an escape and decode, what
// the client sends holds telnet commands alone, and replies, notices and held state
// stay bounded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/network/rfc2217_client.h"

namespace {

using namespace serial::network;

void require(bool condition) {
    if (!condition) std::abort();
}

class Ignore : public TelnetEvents {
public:
    void onVerb(uint8_t, uint8_t) override { ++events; }
    void onSubnegotiation(uint8_t, const std::string& payload) override {
        require(payload.size() <= kMaxSubnegotiation);
        ++events;
    }
    size_t events = 0;
};

struct Run {
    SessionOutput out;
    std::vector<std::string> expired;
    bool operator==(const Run& other) const {
        return out.data == other.out.data && out.send == other.out.send && out.notices == other.out.notices &&
               expired == other.expired;
    }
};

Run session(uint8_t requests, const std::string& stream, size_t cut) {
    Rfc2217Client client("rfc2217://fuzz:1");
    Run run;
    run.out.send = client.start(0);
    if (requests & 1) client.requestLine(115200, 7, 2, 1, 0, run.out.send);
    if (requests & 2) client.requestDtr(requests & 8, 0, run.out.send);
    if (requests & 4) client.requestRts(requests & 16, 0, run.out.send);
    if (requests & 32) client.requestFlowControl(requests >> 6, 0, run.out.send);
    const size_t before = run.out.send.size();
    client.receive(stream.data(), cut, 10, run.out);
    client.receive(stream.data() + cut, stream.size() - cut, 30, run.out);
    // A verb answered by at most one, and once the requests that waited.
    require(run.out.send.size() - before <= stream.size() + 96);
    run.expired = client.expire(5000);
    require(client.nextDeadline() == kNoDeadline);
    require(run.out.notices.size() + run.expired.size() <= 9);
    return run;
}

// What the client sends decodes to no device byte at all.
void requireCommandsAlone(const std::string& send) {
    TelnetDecoder decoder;
    Ignore events;
    std::string data;
    decoder.feed(send.data(), send.size(), data, events);
    require(data.empty());
    require(decoder.heldBytes() == 0);
}

void requireDecoderHolds(const std::string& stream, size_t cut) {
    TelnetDecoder whole, split;
    Ignore wholeEvents, splitEvents;
    std::string wholeData, splitData;
    whole.feed(stream.data(), stream.size(), wholeData, wholeEvents);
    split.feed(stream.data(), cut, splitData, splitEvents);
    require(split.heldBytes() <= kMaxSubnegotiation);
    split.feed(stream.data() + cut, stream.size() - cut, splitData, splitEvents);
    require(wholeData == splitData && wholeEvents.events == splitEvents.events);
    require(wholeData.size() <= stream.size());

    std::string escaped;
    appendEscaped(escaped, wholeData.data(), wholeData.size());
    TelnetDecoder again;
    Ignore none;
    std::string back;
    again.feed(escaped.data(), escaped.size(), back, none);
    require(back == wholeData && none.events == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t requests = data[0];
    const std::string stream(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t cut = stream.empty() ? 0 : data[1] * stream.size() / 255;
    requireDecoderHolds(stream, cut);
    const Run whole = session(requests, stream, stream.size());
    require(session(requests, stream, cut) == whole);
    requireCommandsAlone(whole.out.send);
    return 0;
}
