#include "gui/views/history_times.h"

#include <algorithm>
#include <cstring>

void HistoryTimes::restart(uint64_t noticeLength) {
    lines_.clear();
    taken_ = noticeLength;
    atLineStart_ = true;
}

void HistoryTimes::note(const char* bytes, size_t count, serial::ArrivalTime arrived) {
    const char* end = bytes + count;
    while (bytes < end) {
        const void* lineFeed = std::memchr(bytes, '\n', static_cast<size_t>(end - bytes));
        const char* pieceEnd = lineFeed != nullptr ? static_cast<const char*>(lineFeed) + 1 : end;
        const auto zeros = static_cast<uint64_t>(std::count(bytes, pieceEnd, '\0'));
        const uint64_t kept = static_cast<uint64_t>(pieceEnd - bytes) - zeros;
        if (kept > 0) {
            if (atLineStart_) lines_.push_back({taken_, arrived});
            taken_ += kept;
            atLineStart_ = lineFeed != nullptr;
        }
        bytes = pieceEnd;
    }
}

void HistoryTimes::forget(uint64_t historyLength) {
    if (historyLength > taken_) return;
    const uint64_t textStart = taken_ - historyLength;
    while (lines_.size() >= 2 && lines_[1].at <= textStart) lines_.pop_front();
}

std::string HistoryTimes::stamped(const char* text, uint64_t length) const {
    std::string shown;
    shown.reserve(length + 64 * serial::kArrivalStampLength);
    // Where text[0] stands among the bytes taken; below zero only for a text that was
    // not taken through note().
    const int64_t textStart = static_cast<int64_t>(taken_) - static_cast<int64_t>(length);
    auto line = lines_.begin();
    for (uint64_t at = 0; at < length;) {
        const int64_t taken = textStart + static_cast<int64_t>(at);
        while (line != lines_.end() && std::next(line) != lines_.end() &&
               static_cast<int64_t>(std::next(line)->at) <= taken) {
            ++line;
        }
        if (line != lines_.end() && static_cast<int64_t>(line->at) <= taken) {
            shown += serial::arrivalStamp(line->arrived);
        }
        const auto* lineFeed = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
        const uint64_t lineEnd = lineFeed != nullptr ? static_cast<uint64_t>(lineFeed - text) + 1 : length;
        shown.append(text + at, lineEnd - at);
        at = lineEnd;
    }
    return shown;
}
