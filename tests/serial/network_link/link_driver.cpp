// The link on the system's platform, driven one command a line on standard input, for
// the tests against a real ser2net. Each answer is one line that starts with '@':
//   connect URL BAUD       -> @state CONNECTED AWAITING   (once the connect is made or failed)
//   start URL BAUD         -> @connecting CONNECTING      (as connect returns)
//   send HEX               -> @sent              (after the writer wrote it)
//   receive COUNT MS       -> @received HEX      (what came within MS, up to COUNT bytes)
//   baud RATE              -> @done
//   lines DTR RTS          -> @done
//   await STATE MS         -> @state ...         (STATE: connected, awaiting or reconnected)
//   disconnect             -> @state ...
// The link's own console lines come between, as the program writes them.
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "serial/link/console_line.h"
#include "serial/link/use_serial.h"

namespace {

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 15];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (size_t at = 0; at + 1 < text.size(); at += 2) out += static_cast<char>(std::stoi(text.substr(at, 2), nullptr, 16));
    return out;
}

void stateLine(useSerial& link) {
    const LinkSnapshot state = link.snapshot();
    consoleLine(std::cout, "@state ", state.connected ? 1 : 0, " ", state.awaitingDevice ? 1 : 0);
}

// Bytes received (and reconnects seen) so far, the events kept apart from the bytes.
struct Received {
    std::string bytes;
    int reconnects = 0;
    void take(useSerial& link) {
        ReceivedBytes taken;
        link.takeReceived(taken);
        for (const auto& chunk : taken.chunks) bytes += chunk.bytes;
        for (const auto& note : taken.events) reconnects += note.event == LinkEvent::Reconnected ? 1 : 0;
    }
};

bool reached(useSerial& link, Received& received, const std::string& wanted) {
    received.take(link);
    const LinkSnapshot state = link.snapshot();
    if (wanted == "connected") return state.connected && !state.awaitingDevice;
    if (wanted == "awaiting") return state.awaitingDevice;
    return received.reconnects > 0 && state.connected && !state.awaitingDevice;
}

void poll(int milliseconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Past the connect's own time-out.
constexpr int kConnectSettledMs = 7000;

}  // namespace

int main() {
    useSerial link(serial::systemPlatform());
    Received received;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "connect") {
            std::string url;
            int baud = 9600;
            words >> url >> baud;
            link.connect(url, baud);
            poll(kConnectSettledMs, [&] { return !link.snapshot().connecting; });
            stateLine(link);
        } else if (command == "start") {
            std::string url;
            int baud = 9600;
            words >> url >> baud;
            link.connect(url, baud);
            consoleLine(std::cout, "@connecting ", link.snapshot().connecting ? 1 : 0);
        } else if (command == "send") {
            std::string bytes;
            words >> bytes;
            link.send(unhex(bytes));
            link.waitUntilSent();
            consoleLine(std::cout, "@sent");
        } else if (command == "receive") {
            size_t count = 0;
            int ms = 0;
            words >> count >> ms;
            poll(ms, [&] { received.take(link); return received.bytes.size() >= count; });
            const std::string got = received.bytes.substr(0, count);
            received.bytes.erase(0, got.size());
            consoleLine(std::cout, "@received ", hex(got));
        } else if (command == "baud") {
            int rate = 0;
            words >> rate;
            link.setBaudRate(rate);
            consoleLine(std::cout, "@done");
        } else if (command == "lines") {
            int dtr = 1, rts = 1;
            words >> dtr >> rts;
            link.setModemLines(dtr != 0, rts != 0);
            consoleLine(std::cout, "@done");
        } else if (command == "await") {
            std::string wanted;
            int ms = 0;
            words >> wanted >> ms;
            poll(ms, [&] { return reached(link, received, wanted); });
            stateLine(link);
        } else if (command == "disconnect") {
            link.disconnect();
            stateLine(link);
        }
    }
    return 0;
}
