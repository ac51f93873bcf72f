#include "gui/views/history_times.h"

#include <cstring>
#include <optional>
#include <vector>

#include "serial/link/arrival_time.h"

namespace {

using history::HistoryStore;
using history::LineNumber;

bool endsWithLineFeed(const HistoryStore& store, LineNumber line) {
    const history::LineInfo info = store.line(line);
    if (info.length == 0) return false;
    std::string last;
    store.readReceived(info.offset + info.length - 1, info.offset + info.length, last);
    return last == "\n";
}

// The arrival of each stretch of received bytes between line feeds, counted from the
// end: [0] the bytes after the last line feed, [1] the line that the last line feed
// ends, and so on, for `wanted` of them; none where the store does not hold the start.
std::vector<std::optional<history::Time>> lineTimesFromTheEnd(const HistoryStore& store, size_t wanted) {
    std::vector<std::optional<history::Time>> times;
    std::optional<history::Time> earliest;
    for (LineNumber line = store.endLine(); line-- > store.firstLine() && times.size() < wanted;) {
        if (store.kindOf(line) != history::LineKind::Received) continue;
        if (endsWithLineFeed(store, line)) {
            times.push_back(earliest);
            earliest.reset();
        }
        earliest = store.line(line).arrived;
    }
    // The oldest stretch may have begun before the store's front.
    if (times.size() < wanted) times.push_back(store.frontFollowsLineFeed() ? earliest : std::nullopt);
    return times;
}

}  // namespace

void HistoryTimes::restart(uint64_t noticeLength) {
    notice_ = noticeLength;
    taken_ = noticeLength;
}

std::string HistoryTimes::stamped(const char* text, uint64_t length, const HistoryStore& store) const {
    std::string shown;
    // A text that did not come through note() shows no times rather than others' times.
    if (length > taken_) return std::string(text, length);
    const uint64_t textStart = taken_ - length;  // where text[0] stands among the bytes taken

    size_t lineFeeds = 0;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '\n', text + length - at)));
         ++at) {
        ++lineFeeds;
    }
    const std::vector<std::optional<history::Time>> times = lineTimesFromTheEnd(store, lineFeeds + 1);

    shown.reserve(length + 64 * serial::kArrivalStampLength);
    size_t fromTheEnd = lineFeeds;  // line feeds at or after the line's start: its stretch
    for (uint64_t at = 0; at < length;) {
        const auto* lineFeed = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
        const uint64_t lineEnd = lineFeed != nullptr ? static_cast<uint64_t>(lineFeed - text) + 1 : length;
        const size_t stretch = lineFeed != nullptr ? fromTheEnd : 0;
        if (textStart + at >= notice_ && stretch < times.size() && times[stretch]) {
            shown += serial::arrivalStamp(*times[stretch]);
        }
        shown.append(text + at, lineEnd - at);
        at = lineEnd;
        if (lineFeed != nullptr) --fromTheEnd;
    }
    return shown;
}
