/*
 * Runs a state machine over single bytes: feed hands each byte to the handler of the current
 * state, which moves state_ on and reports an Action. Most bytes of a sequence report None; the
 * last byte of one that matters reports what it was. Parameters gather in params_ during a CSI and
 * stay until the next one starts, so a caller reads them right after Sgr or EraseLine. A byte that
 * breaks a sequence goes through abandon back to ground, which keeps it from being lost.
 */
#include "terminal/escape_parser.h"

namespace terminal {

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

}  // namespace

Action EscapeParser::feed(unsigned char byte) {
    switch (state_) {
        case State::Ground: return ground(byte);
        case State::Escape: return escape(byte);
        case State::EscapeIntermediate:
            // ESC ( B passes here: the parenthesis led to this state and B ends it without effect.
            // An intermediate that brings length_ to kMaxSequence falls through to abandon and
            // shows as text.
            if (byte >= 0x20 && byte <= 0x2f && ++length_ < kMaxSequence) return Action::None;
            if (byte >= 0x30 && byte <= 0x7e) {
                state_ = State::Ground;
                return Action::None;
            }
            return abandon(byte);
        case State::Csi: return csi(byte);
        case State::String:
        case State::StringEscape: return string(byte);
    }
    return Action::None;
}

Action EscapeParser::ground(unsigned char byte) {
    if (byte == kEsc) {
        state_ = State::Escape;
        length_ = 1;
        return Action::None;
    }
    return isControl(byte) ? Action::Control : Action::Text;
}

Action EscapeParser::escape(unsigned char byte) {
    ++length_;
    // The bracket and the string starters also lie in 0x30 to 0x7e, so they must be tested before
    // the two-byte escapes below.
    if (byte == '[') {
        startCsi();
        return Action::None;
    }
    if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state_ = State::String;
        return Action::None;
    }
    if (byte >= 0x20 && byte <= 0x2f) {
        state_ = State::EscapeIntermediate;
        return Action::None;
    }
    if (byte >= 0x30 && byte <= 0x7e) {
        state_ = State::Ground;
        return byte == 'c' ? Action::FullReset : Action::None;
    }
    // A lone ESC: it goes, the byte after it stays.
    return abandon(byte);
}

void EscapeParser::startCsi() {
    state_ = State::Csi;
    paramCount_ = 0;
    paramStarted_ = false;
    plain_ = true;
}

Action EscapeParser::csi(unsigned char byte) {
    // length_ counts the ESC and the bracket too, so the 65th byte is the one given up and taken
    // anew.
    if (++length_ > kMaxSequence) return abandon(byte);
    if (byte >= '0' && byte <= '9') {
        if (!paramStarted_) {
            if (paramCount_ == kMaxParams) {
                // A digit that would open a 33rd parameter makes the whole sequence ineffective;
                // it is still read to its final byte.
                plain_ = false;
            } else {
                params_[paramCount_++] = 0;
            }
            paramStarted_ = true;
        }
        if (paramCount_ > 0 && plain_) {
            uint16_t& p = params_[paramCount_ - 1];
            // Large numbers stop at 65535 instead of wrapping: 6553 followed by 9 would be 65539.
            const unsigned next = p * 10u + (byte - '0');
            p = next > 0xffff ? 0xffff : static_cast<uint16_t>(next);
        }
        return Action::None;
    }
    if (byte == ';') {
        // An empty parameter counts as 0.
        if (!paramStarted_ && paramCount_ < kMaxParams) params_[paramCount_++] = 0;
        paramStarted_ = false;
        return Action::None;
    }
    if (byte >= 0x3a && byte <= 0x3f) {  // ':' sub-parameters and the private markers < = > ?
        plain_ = false;
        return Action::None;
    }
    if (byte >= 0x20 && byte <= 0x2f) {  // intermediates
        plain_ = false;
        return Action::None;
    }
    if (byte >= 0x40 && byte <= 0x7e) return csiFinal(byte);
    return abandon(byte);
}

Action EscapeParser::csiFinal(unsigned char byte) {
    state_ = State::Ground;
    // "ESC [ 1 ; m": the empty last parameter is 0 as well.
    if (!paramStarted_ && paramCount_ > 0 && paramCount_ < kMaxParams) params_[paramCount_++] = 0;
    // ESC [ > 4 m ends in m but is no SGR, so a sequence that is not plain is dropped here.
    if (!plain_) return Action::None;
    if (byte == 'm') return Action::Sgr;
    if (byte == 'K') return Action::EraseLine;
    return Action::None;
}

Action EscapeParser::string(unsigned char byte) {
    if (state_ == State::StringEscape) {
        if (byte == '\\') {
            state_ = State::Ground;
            return Action::None;
        }
        // ESC that does not end the string starts a sequence of its own.
        state_ = State::Escape;
        length_ = 1;
        return escape(byte);
    }
    if (byte == kBel) {
        state_ = State::Ground;
        return Action::None;
    }
    if (byte == kEsc) {
        state_ = State::StringEscape;
        return Action::None;
    }
    // A line break never hides inside a string that was never ended.
    if (byte == '\n' || byte == '\r' || ++length_ > kMaxString) return abandon(byte);
    return Action::None;
}

Action EscapeParser::abandon(unsigned char byte) {
    state_ = State::Ground;
    // ground never calls back into abandon, so this ends at once. An ESC that breaks a sequence
    // starts the next one.
    return ground(byte);
}

}  // namespace terminal
