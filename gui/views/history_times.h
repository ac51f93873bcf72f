// Arrival times beside the receive history: for each line of the history text, when
// its first byte arrived, as the history store keeps it. The text and its rules stay as
// they are; the text always ends with the newest bytes received, and each line feed in
// it is one the store holds, so the text's lines are found in the store counting line
// feeds from the end. Lines the program wrote itself (the initial line, "History
// cleared") have no time, and neither have lines older than the store keeps. Plain: no GUI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "history/history_store.h"

class HistoryTimes {
public:
    // The text holds a notice of noticeLength bytes, ended by a line feed, and nothing else.
    explicit HistoryTimes(uint64_t noticeLength) { restart(noticeLength); }
    void restart(uint64_t noticeLength);

    // The history has just taken count bytes from the store's received bytes (its zero
    // bytes left out).
    void note(uint64_t count) { taken_ += count; }

    // The text with each timed line after the stamp of its first byte; a line whose
    // start has been dropped from the front keeps its time.
    std::string stamped(const char* text, uint64_t length, const history::HistoryStore& store) const;

private:
    uint64_t notice_ = 0;
    uint64_t taken_ = 0;  // bytes the history has taken since its notice, the notice included
};
