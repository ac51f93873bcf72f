// Any bytes as a query and as reads into a history store, with markers and a small ring
// among them: the search never fails, its count is the matches its lines hold, and plain
// text looked for in runs of lines finds what RE2 finds line by line.
//   input: flags, pattern length, pattern, then reads (a length byte, its bytes); a length
//   byte of 255 appends a marker instead.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/history_search.h"
#include "history/history_store.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

uint64_t matchesInLines(const history::HistorySearch& search, const history::HistoryStore& store) {
    uint64_t total = 0;
    for (size_t i = 0; i < search.matchingLineCount(); ++i) {
        std::vector<history::Match> found;
        search.matchesIn(store, search.matchingLine(i), found);
        require(!found.empty());
        total += found.size();
    }
    return total;
}

void finish(history::HistorySearch& search, const history::HistoryStore& store, size_t budget) {
    history::SearchBudget small;
    small.maxBytes = budget;
    for (int steps = 0; !search.step(store, small); ++steps) require(steps < 1000000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t patternLength = data[1] % 16;
    if (size < 2 + patternLength) return 0;
    const std::string pattern(reinterpret_cast<const char*>(data + 2), patternLength);
    const history::Time at{};

    history::HistoryStore store(flags & 1 ? 64 + flags : 1 << 20, 8 + (flags >> 4));
    history::HistorySearch query;
    query.setQuery({pattern, (flags & 2) != 0, (flags & 4) != 0});
    // The same text as a plain, case-sensitive query, and as RE2's literal, line by line.
    history::HistorySearch runs;
    runs.setQuery({pattern, true, false});
    history::HistorySearch literal;
    const bool literalOk = literal.setQuery({std::string("\\Q") + pattern + "\\E", true, true}) &&
                           pattern.find("\\E") == std::string::npos;

    for (size_t next = 2 + patternLength; next < size;) {
        const size_t length = data[next++];
        if (length == 255) {
            store.appendMarker(history::MarkerKind::Disconnected, pattern, at);
        } else {
            const size_t count = std::min(length, size - next);
            store.appendReceived(std::string(reinterpret_cast<const char*>(data + next), count), at);
            next += count;
        }
        query.step(store, {static_cast<size_t>(1 + length % 7), std::chrono::milliseconds(4)});
        runs.step(store, {static_cast<size_t>(1 + length), std::chrono::milliseconds(4)});
    }
    for (history::HistorySearch* search : {&query, &runs, &literal}) finish(*search, store, 1 + flags % 50);
    require(query.matchCount() == matchesInLines(query, store));
    require(runs.matchCount() == matchesInLines(runs, store));
    if (literalOk && literal.valid() && !pattern.empty()) {
        require(literal.matchCount() == runs.matchCount());
        require(literal.matchingLineCount() == runs.matchingLineCount());
    }
    // Every match is reached by next().
    if (query.matchCount() > 0 && query.matchCount() < 1000) {
        for (uint64_t i = 0; i < query.matchCount(); ++i) {
            require(query.next());
            require(query.currentOrdinal() == i + 1);
        }
    }
    return 0;
}
