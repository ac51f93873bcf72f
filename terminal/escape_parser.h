// Splits a device's bytes into text and terminal control sequences, one byte at a time so
// that a sequence cut across reads is taken whole: CSI (ESC [), OSC (ESC ], ended by BEL
// or ESC \), the other string sequences (DCS, SOS, PM, APC), two-byte escapes and lone ESC
// bytes. A sequence that runs too long or meets a byte it cannot hold ends there: the
// parser never holds back more than kMaxSequence bytes of a CSI or kMaxString of a string,
// and a byte that breaks a sequence is taken as text or control again (so a line feed is
// never swallowed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace terminal {

enum class Action : uint8_t {
    None,       // the byte is part of a sequence
    Text,       // the byte is text (ASCII, or a byte of UTF-8 or of what is not)
    Control,    // the byte is a C0 control (or DEL) outside any sequence
    Sgr,        // an SGR sequence ended: params()
    EraseLine,  // ESC [ n K ended: params() holds n when given
    FullReset,  // ESC c
};

class EscapeParser {
public:
    static constexpr size_t kMaxSequence = 64;
    static constexpr size_t kMaxString = 1024;
    static constexpr size_t kMaxParams = 32;

    Action feed(unsigned char byte);
    void reset() { state_ = State::Ground; }
    bool inSequence() const { return state_ != State::Ground; }

    const uint16_t* params() const { return params_; }
    size_t paramCount() const { return paramCount_; }

private:
    enum class State : uint8_t { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };

    Action ground(unsigned char byte);
    Action escape(unsigned char byte);
    Action csi(unsigned char byte);
    Action csiFinal(unsigned char byte);
    Action string(unsigned char byte);
    // Ends a broken sequence and takes byte anew.
    Action abandon(unsigned char byte);
    void startCsi();

    State state_ = State::Ground;
    size_t length_ = 0;  // bytes of the current sequence so far
    uint16_t params_[kMaxParams] = {};
    size_t paramCount_ = 0;
    bool paramStarted_ = false;
    bool plain_ = true;  // no private marker, intermediate or sub-parameter: an SGR or EL may act
};

}  // namespace terminal
