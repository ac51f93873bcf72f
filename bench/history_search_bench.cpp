// The history store's figures: counting the matches of a word in a full store in the
// steps a frame gives the search (the total and the longest step), and the memory the
// store holds against the bytes it keeps. Prints them; not a test.
//   history_search_bench [capacity in MiB, 64 by default]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "history/history_search.h"
#include "history/history_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines as a sensor board prints them, with the word every tenth line.
std::string deviceLine(uint64_t line) {
    std::string text = "t=" + std::to_string(100000 + line) + " temperature=21.5C humidity=40.2% voltage=3.30V";
    text += line % 10 == 0 ? " status=WARNING\n" : " status=OK\n";
    return text;
}

// Short lines, as a counter prints them: the search's cost a line shows most.
std::string shortLine(uint64_t line) { return (line % 10 == 0 ? "warning " : "ok ") + std::to_string(line) + "\n"; }

void fill(history::HistoryStore& store, uint64_t lines, std::string (*lineText)(uint64_t) = deviceLine) {
    const history::Time now = std::chrono::system_clock::now();
    for (uint64_t line = 0; store.lineCount() < lines; ++line) {
        store.appendReceived(lineText(line), now);
        if (lines == UINT64_MAX && store.bytesKept() + 128 > store.capacity()) break;
    }
}

void describe(const history::HistoryStore& store) {
    std::printf("store: %llu bytes kept in %zu lines (capacity %llu)\n",
                static_cast<unsigned long long>(store.bytesKept()), store.lineCount(),
                static_cast<unsigned long long>(store.capacity()));
}

// The process's resident memory, from /proc (0 where there is none).
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void countInSteps(const history::HistoryStore& store, const history::SearchQuery& query, const char* name) {
    history::HistorySearch search;
    search.setQuery(query);
    history::SearchBudget budget;  // the default a frame gives
    Clock::duration longest{};
    int steps = 0;
    const auto started = Clock::now();
    for (bool done = false; !done; ++steps) {
        const auto stepStarted = Clock::now();
        done = search.step(store, budget);
        longest = std::max(longest, Clock::now() - stepStarted);
    }
    const auto total = Clock::now() - started;
    std::printf("%-34s %8llu matches  total %7.1f ms  %4d steps  longest step %5.2f ms\n", name,
                static_cast<unsigned long long>(search.matchCount()), ms(total), steps, ms(longest));
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t capacity = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64) << 20;

    history::HistoryStore full(capacity);
    fill(full, UINT64_MAX);
    describe(full);
    countInSteps(full, {"warning", false, false}, "plain text, case folded");
    countInSteps(full, {"WARNING", true, false}, "plain text, case-sensitive");
    countInSteps(full, {"warn(ing)?", false, true}, "regular expression");
    countInSteps(full, {"absent", false, false}, "plain text, no match");

    history::HistoryStore shortLines(capacity);
    fill(shortLines, UINT64_MAX, shortLine);
    describe(shortLines);
    countInSteps(shortLines, {"warning", false, false}, "plain text, case folded");

    // A device that sends no line feed: one open line fills the store.
    history::HistoryStore oneLine(capacity);
    const std::string read = std::string(4090, 'x') + "WARNING";
    while (oneLine.bytesKept() + read.size() <= oneLine.capacity()) oneLine.appendReceived(read, history::Time{});
    describe(oneLine);
    countInSteps(oneLine, {"warning", false, false}, "plain text, one open line");
    history::HistorySearch following;
    following.setQuery({"warning", false, false});
    while (!following.step(oneLine)) {
    }
    Clock::duration longest{};
    for (int more = 0; more < 1000; ++more) {
        oneLine.appendReceived(read, history::Time{});
        const auto stepStarted = Clock::now();
        following.step(oneLine);
        longest = std::max(longest, Clock::now() - stepStarted);
    }
    std::printf("%-34s %8llu matches  the ring cutting the line, 1000 reads of 4 KiB: longest step %5.2f ms\n",
                "  then as it grows", static_cast<unsigned long long>(following.matchCount()), ms(longest));

    const double residentBefore = residentBytes();
    history::HistoryStore million(capacity);
    fill(million, 1000000);
    const double lines = static_cast<double>(million.lineCount());
    const double kept = static_cast<double>(million.bytesKept());
    const double memory = static_cast<double>(million.memoryBytes());
    const double resident = residentBytes() - residentBefore;
    std::printf("memory: %zu lines, %.0f bytes kept; the store counts %.0f bytes held (%.1f a line beyond the "
                "bytes), the process grew by %.0f (%.1f a line)\n",
                million.lineCount(), kept, memory, (memory - kept) / lines, resident, (resident - kept) / lines);
    return 0;
}
