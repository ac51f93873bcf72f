// Arrival times beside the receive history: for each line of the history text, when
// its first byte arrived. The text and its rules stay as they are; these times follow
// it, since the text is always the newest bytes it took. Lines the program wrote itself
// (the initial line, "History cleared") have no time. Plain: no GUI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "serial/arrival_time.h"

class HistoryTimes {
public:
    // The text holds a notice of noticeLength bytes, ended by a line feed, and nothing else.
    explicit HistoryTimes(uint64_t noticeLength) { restart(noticeLength); }
    void restart(uint64_t noticeLength);

    // The bytes the history has just taken, as it takes them (zero bytes left out).
    void note(const char* bytes, size_t count, serial::ArrivalTime arrived);
    // Forgets the lines that have left the front of a text of historyLength bytes.
    void forget(uint64_t historyLength);

    // The text with each timed line after the stamp of its first byte; a line whose
    // start has been dropped from the front keeps its time.
    std::string stamped(const char* text, uint64_t length) const;

    size_t linesKept() const { return lines_.size(); }

private:
    struct LineStart {
        uint64_t at;  // bytes the history had taken before this line's first byte
        serial::ArrivalTime arrived;
    };

    std::deque<LineStart> lines_;
    uint64_t taken_ = 0;  // bytes the history has taken since its notice, the notice included
    bool atLineStart_ = true;
};
