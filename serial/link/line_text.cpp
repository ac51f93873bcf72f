/*
 * Builds the short text that describes a port's line settings, with lineText putting the rate
 * before what framingText and flowControlText return.
 */
#include "serial/link/line_text.h"

namespace serial {

std::string framingText(const LineSettings& line) {
    static constexpr char kParityLetters[] = "NOEMS";
    // The size of the array includes its terminating zero, hence the minus 1: parities 0 to 4 pick
    // a letter, 5 and above give '?'.
    const char parity = line.parity < sizeof kParityLetters - 1 ? kParityLetters[line.parity] : '?';
    const char* stopBits = line.stopBits == kStopBitsTwo ? "2" : line.stopBits == kStopBitsOneAndHalf ? "1.5" : "1";
    return std::to_string(line.byteSize) + parity + stopBits;
}

std::string flowControlText(uint8_t flowControl) {
    switch (flowControl) {
        case kFlowHardware: return "RTS/CTS flow control";
        case kFlowSoftware: return "XON/XOFF flow control";
        default: return "no flow control";
    }
}

std::string lineText(const LineSettings& line) {
    const std::string rate = line.baudRate == 0 ? std::string() : std::to_string(line.baudRate) + " baud ";
    return rate + framingText(line) + ", " + flowControlText(line.flowControl);
}

}  // namespace serial
