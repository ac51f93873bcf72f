// The history's search: what a query matches in a line (tables), bad patterns, and
// the counting in steps over a store that grows, drops its oldest lines and is cleared.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "history/history_search.h"
#include "history/history_store.h"

namespace {

using history::HistorySearch;
using history::HistoryStore;
using history::LineNumber;
using history::Match;
using history::SearchBudget;
using history::SearchQuery;
using history::Time;

// Runs HistorySearch over a HistoryStore and checks what it counts and where it finds it. A test
// sets a query, calls step until it reports that the store is scanned, and then reads counts,
// ranges or the current match. When the store has changed, another step is needed before the
// results follow. Tables cover single lines, and seeded random input compares the ways of
// searching with each other.
Time at(int64_t ms) { return Time{} + std::chrono::milliseconds(ms); }

// The two flags of a query are case sensitivity and regular expression, in that order.
SearchQuery plain(std::string pattern) { return {std::move(pattern), false, false}; }
SearchQuery exact(std::string pattern) { return {std::move(pattern), true, false}; }
SearchQuery regex(std::string pattern, bool caseSensitive = false) { return {std::move(pattern), caseSensitive, true}; }

// The byte ranges that a query finds in one received line.
struct MatchCase {
    const char* name;
    SearchQuery query;
    std::string line;
    // Byte offsets into the line, the end exclusive: "Error" at the start is {0, 5}.
    std::vector<std::pair<size_t, size_t>> matches;
};

class LineMatches : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LineMatches, FindsTheRangesInTheLine) {
    HistoryStore store;
    store.appendReceived(GetParam().line, at(1));
    HistorySearch search;
    ASSERT_TRUE(search.setQuery(GetParam().query)) << search.error();
    // One step with the default budget gets through this short store.
    EXPECT_TRUE(search.step(store));
    std::vector<Match> found;
    search.matchesIn(store, 0, found);
    std::vector<std::pair<size_t, size_t>> ranges;
    for (const Match& match : found) ranges.emplace_back(match.begin, match.end);
    EXPECT_EQ(ranges, GetParam().matches);
    EXPECT_EQ(search.matchCount(), GetParam().matches.size());
    // Lines are counted once however many matches they hold, so this is 0 or 1 while matchCount
    // can be larger.
    EXPECT_EQ(search.matchingLineCount(), GetParam().matches.empty() ? 0u : 1u);
}

// Ranges count bytes, not characters: the five letters of "\xc3\x84PFEL" take 6 bytes. In "aaaaa"
// the search for "aa" goes on after each match, so the fifth letter is left over. The pattern x*
// matches nothing at 0, steps over the two-byte character to 2, takes the x, and matches nothing
// again at 3. Strings with a NUL are given their length, as a literal would end at it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineMatches,
    ::testing::Values(
        MatchCase{"folds_case_by_default", plain("error"), "Error ERROR error\n", {{0, 5}, {6, 11}, {12, 17}}},
        MatchCase{"case_sensitive", exact("error"), "Error ERROR error\n", {{12, 17}}},
        MatchCase{"no_overlap", plain("aa"), "aaaaa\n", {{0, 2}, {2, 4}}},
        MatchCase{"not_the_line_feed", plain("x"), "\n", {}},
        MatchCase{"beside_invalid_utf8", plain("ok"), "\xff\xfeOK\x80", {{2, 4}}},
        MatchCase{"beside_nul", plain("b"), std::string("a\0b\n", 4), {{2, 3}}},
        MatchCase{"nul_in_the_pattern", exact(std::string("a\0b", 3)), std::string("a\0b\n", 4), {{0, 3}}},
        MatchCase{"folds_beyond_ascii", plain("\xc3\xa4pfel"), "\xc3\x84PFEL\n", {{0, 6}}},
        MatchCase{"beyond_ascii_case_sensitive", exact("\xc3\xa4pfel"), "\xc3\x84pfel\n", {}},
        MatchCase{"plain_text_is_not_a_pattern", plain("a.c"), "abc a.c\n", {{4, 7}}},
        MatchCase{"regex", regex("t=[0-9]+"), "t=12 T=3\n", {{0, 4}, {5, 8}}},
        MatchCase{"regex_case_sensitive", regex("t=[0-9]+", true), "t=12 T=3\n", {{0, 4}}},
        MatchCase{"regex_end_before_cr_lf", regex("ok$"), "ok ok\r\n", {{3, 5}}},
        MatchCase{"regex_start_of_the_line", regex("^ok"), "ok ok\n", {{0, 2}}},
        MatchCase{"regex_empty_matches_step_over_characters", regex("x*"), "\xc3\xa4x", {{0, 0}, {2, 3}, {3, 3}}},
        MatchCase{"empty_pattern_matches_nothing", plain(""), "abc\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadPattern {
    const char* pattern;
    const char* error;
};

class BadPatterns : public ::testing::TestWithParam<BadPattern> {};

TEST_P(BadPatterns, GiveTheirErrorAndMatchNothing) {
    HistoryStore store;
    // Contains several of the patterns literally, so the zero count comes from the query being
    // refused and not from a lack of text.
    store.appendReceived("a(b [x \\\n", at(1));
    HistorySearch search;
    EXPECT_FALSE(search.setQuery(regex(GetParam().pattern)));
    EXPECT_FALSE(search.valid());
    EXPECT_EQ(search.error(), GetParam().error);
    // A refused query leaves nothing to scan, so step reports that it is done and a loop waiting
    // for that ends.
    EXPECT_TRUE(search.step(store));
    EXPECT_EQ(search.matchCount(), 0u);
    EXPECT_FALSE(search.next());
    // The same text as plain text is no error.
    EXPECT_TRUE(search.setQuery(plain(GetParam().pattern)));
    // Accepting a query clears the error of the one before.
    EXPECT_EQ(search.error(), "");
}

// The whole message is compared, including the part of the pattern it quotes.
INSTANTIATE_TEST_SUITE_P(Cases, BadPatterns,
                         ::testing::Values(BadPattern{"a(b", "missing ): a(b"},
                                           BadPattern{"[x", "missing ]: [x"},
                                           BadPattern{"\\", "trailing \\"},
                                           BadPattern{"x{2,1}", "invalid repetition size: {2,1}"},
                                           BadPattern{"*", "no argument for repetition operator: *"}));

TEST(HistorySearch, FindsAMatchThatReadsCutInTwo) {
    // The reads join to "abc world extra world", kept in blocks of 8 bytes.
    HistoryStore store(1 << 20, 8);  // and one that crosses the store's blocks
    for (const char* read : {"ab", "c wor", "l", "d ex", "tra wo", "rld\n"}) store.appendReceived(read, at(1));
    HistorySearch search;
    search.setQuery(plain("world"));
    search.step(store);
    std::vector<Match> found;
    search.matchesIn(store, 0, found);
    // The first match covers bytes 4 to 9 and so crosses byte 8. Both were received in pieces:
    // "wor", "l", "d" and "wo", "rld".
    EXPECT_EQ(found, (std::vector<Match>{{0, 4, 9}, {0, 16, 21}}));
}

TEST(HistorySearch, NoMatchAcrossAMarker) {
    HistoryStore store;
    store.appendReceived("wor", at(1));
    store.appendMarker(history::MarkerKind::Unplugged, "--", at(2));
    store.appendReceived("ld\n", at(3));
    HistorySearch search;
    search.setQuery(plain("world"));
    search.step(store);
    EXPECT_EQ(search.matchCount(), 0u);
    // Markers are lines that find and filter see.
    search.setQuery(plain("--"));
    // A new query needs its own step before the counts belong to it.
    search.step(store);
    EXPECT_EQ(search.matchCount(), 1u);
    EXPECT_EQ(search.matchingLine(0), 1u);
}

// Lines numbered from first, every third with "hit" in it, twice every ninth.
void appendLines(HistoryStore& store, int first, int count) {
    for (int n = first; n < first + count; ++n) {
        std::string line = "line " + std::to_string(n);
        if (n % 3 == 0) line += " hit";
        if (n % 9 == 0) line += " HIT";
        store.appendReceived(line + "\n", at(n));
    }
}

uint64_t expectedHits(int first, int end) {
    uint64_t hits = 0;
    for (int n = first; n < end; ++n) hits += (n % 3 == 0) + (n % 9 == 0);
    return hits;
}

TEST(HistorySearch, CountsInStepsAsTheStoreGrows) {
    HistoryStore store;
    HistorySearch search;
    search.setQuery(plain("hit"));
    SearchBudget small;
    // The lines come to more than 8000 bytes, so 100 bytes a step needs well over the 50 steps
    // expected below.
    small.maxBytes = 100;
    appendLines(store, 0, 1000);
    int steps = 0;
    while (!search.step(store, small)) {
        ++steps;
        EXPECT_FALSE(search.scanned(store));
        // A partial count may be too low but must not run past the final one, which would mean
        // lines counted twice.
        EXPECT_LE(search.matchCount(), expectedHits(0, 1000));
    }
    EXPECT_GT(steps, 50);
    EXPECT_TRUE(search.scanned(store));
    EXPECT_EQ(search.matchCount(), expectedHits(0, 1000));
    appendLines(store, 1000, 10);
    // Appending alone makes the finished scan incomplete again, before step is called.
    EXPECT_FALSE(search.scanned(store));
    EXPECT_TRUE(search.step(store));
    EXPECT_EQ(search.matchCount(), expectedHits(0, 1010));
    // The multiples of 3 from 0 to 1009 are 337 lines, the last of them 1008 at index 336.
    EXPECT_EQ(search.matchingLineCount(), 337u);
    EXPECT_EQ(search.matchingLine(336), 1008u);
    // The result is an index among the matching lines, not a line number: the first one from 1000
    // on is 1002, which is 3 * 334.
    EXPECT_EQ(search.matchingLineFrom(1000), 334u);
}

TEST(HistorySearch, TheOpenLineIsCountedAgainAsItGrows) {
    HistoryStore store;
    HistorySearch search;
    search.setQuery(plain("error"));
    store.appendReceived("err", at(1));
    search.step(store);
    EXPECT_EQ(search.matchCount(), 0u);
    // Completes the word begun in the read before: the open line is now "error err".
    store.appendReceived("or err", at(2));
    EXPECT_FALSE(search.scanned(store));
    search.step(store);
    EXPECT_EQ(search.matchCount(), 1u);
    EXPECT_EQ(search.matchingLineCount(), 1u);
    EXPECT_EQ(search.matchingLine(0), 0u);
    search.next();
    EXPECT_EQ(search.currentOrdinal(), 1u);
    // Ends the line as "error error" and opens another. The line's count has to be replaced, not
    // added to, or the match found earlier would count twice.
    store.appendReceived("or\nnext", at(3));
    search.step(store);
    EXPECT_EQ(search.matchCount(), 2u);
    EXPECT_EQ(search.matchingLineCount(), 1u);
    // The current match survived the recount, so this moves on to the second one instead of
    // starting over.
    EXPECT_TRUE(search.next());
    // The position's match index starts at 0 while the ordinal below starts at 1.
    EXPECT_EQ(*search.current(), (history::MatchPosition{0, 1}));
    EXPECT_EQ(search.currentOrdinal(), 2u);
}

TEST(HistorySearch, FollowsTheRingAsItDropsLines) {
    // A capacity of 2000 bytes, small enough that the loop below pushes out old lines.
    HistoryStore store(2000);
    HistorySearch search;
    search.setQuery(plain("hit"));
    appendLines(store, 0, 100);
    search.step(store);
    search.selectFrom(store.firstLine());
    const LineNumber firstCurrent = search.current()->line;
    for (int first = 100; first < 3000; first += 50) {
        appendLines(store, first, 50);
        search.step(store);
        // The number in a line's text equals its line number here, so the expected count can start
        // at the store's first remaining line.
        ASSERT_EQ(search.matchCount(), expectedHits(static_cast<int>(store.firstLine()), first + 50));
        ASSERT_GE(search.matchingLine(0), store.firstLine());
    }
    // The current match went with its line.
    EXPECT_LT(firstCurrent, store.firstLine());
    EXPECT_FALSE(search.current());
    // With the current match gone, next starts at the first match still held, hence ordinal 1.
    EXPECT_TRUE(search.next());
    EXPECT_GE(search.current()->line, store.firstLine());
    EXPECT_EQ(search.currentOrdinal(), 1u);
}

TEST(HistorySearch, StartsOverWhenTheStoreIsCleared) {
    HistoryStore store;
    HistorySearch search;
    search.setQuery(plain("hit"));
    appendLines(store, 0, 30);
    search.step(store);
    search.next();
    store.clear();
    // The step is what notices the clear and drops the counts and the current match.
    search.step(store);
    EXPECT_EQ(search.matchCount(), 0u);
    EXPECT_FALSE(search.current());
    appendLines(store, 3, 1);
    search.step(store);
    EXPECT_EQ(search.matchCount(), 1u);
    EXPECT_EQ(search.matchingLine(0), 30u);
}

TEST(HistorySearch, NextAndPreviousWalkEveryMatchAndWrap) {
    HistoryStore store;
    appendLines(store, 0, 10);  // hits: line 0 twice, 3, 6, 9 twice
    HistorySearch search;
    search.setQuery(plain("hit"));
    search.step(store);
    ASSERT_EQ(search.matchCount(), 6u);
    const std::vector<history::MatchPosition> order{{0, 0}, {0, 1}, {3, 0}, {6, 0}, {9, 0}, {9, 1}};
    // Two rounds, so that the walk also passes from the last match to the first. The first call
    // has no current match and lands on the first one.
    for (size_t i = 0; i < 2 * order.size(); ++i) {
        ASSERT_TRUE(search.next());
        EXPECT_EQ(*search.current(), order[i % order.size()]) << i;
        EXPECT_EQ(search.currentOrdinal(), i % order.size() + 1);
    }
    // The walk forward ended on the last match, so going back starts with the one before it and
    // reaches the last again when i is 0. The condition tests i before lowering it, which keeps
    // the unsigned index from wrapping.
    for (size_t i = order.size(); i-- > 0;) {
        ASSERT_TRUE(search.previous());
        EXPECT_EQ(*search.current(), order[(i + order.size() - 1) % order.size()]) << i;
    }
    // From a line on: the first match there or after, else the first of all.
    EXPECT_TRUE(search.selectFrom(4));
    EXPECT_EQ(*search.current(), (history::MatchPosition{6, 0}));
    EXPECT_TRUE(search.selectFrom(10));
    EXPECT_EQ(*search.current(), (history::MatchPosition{0, 0}));
}

}  // namespace

namespace {

// Plain text is looked for in many lines at once, a regular expression line by line:
// both must agree on every store, whatever its reads, markers, blocks and ring.
std::vector<std::pair<LineNumber, size_t>> matchingLines(const HistorySearch& search,
                                                         const HistoryStore& store) {
    std::vector<std::pair<LineNumber, size_t>> lines;
    for (size_t i = 0; i < search.matchingLineCount(); ++i) {
        std::vector<Match> found;
        search.matchesIn(store, search.matchingLine(i), found);
        // Pairing the line number with its number of matches lets a failed comparison show which
        // line differs.
        lines.emplace_back(search.matchingLine(i), found.size());
    }
    return lines;
}

TEST(HistorySearch, PlainTextInRunsAgreesWithLineByLine) {
    // A fixed seed repeats the same stores in each run, so the round and step in a failure message
    // can be reproduced.
    std::mt19937 random(2026);
    // The length is given because of the NUL inside. The line feed stands twice to make line ends
    // more frequent.
    const std::string alphabet("abAB \r\n\n\0\xff", 10);
    for (int round = 0; round < 40; ++round) {
        // Odd rounds use a ring of 300 to 3299 bytes that soon drops lines; even rounds have 1 MiB
        // of room. Block sizes run from 16 to 215 bytes, so matches fall across block borders at
        // varied places.
        HistoryStore store(round % 2 ? 300 + random() % 3000 : 1 << 20, 16 + random() % 200);
        const bool caseSensitive = round % 3 == 0;
        HistorySearch runs;
        runs.setQuery({"aB", caseSensitive, false});
        HistorySearch lines;
        // "aB" has no special characters, so as a regular expression it means the same as the
        // plain text.
        lines.setQuery({"aB", caseSensitive, true});
        SearchBudget budget;
        budget.maxBytes = 1 + random() % 400;
        for (int step = 0; step < 200; ++step) {
            if (random() % 15 == 0) {
                store.appendMarker(history::MarkerKind::Disconnected, random() % 2 ? "ab" : "--", at(step));
            } else {
                std::string read(random() % 60, ' ');
                for (char& byte : read) byte = alphabet[random() % alphabet.size()];
                store.appendReceived(read, at(step));
            }
            // The budget of 1 to 400 bytes often leaves work over, so the store changes under a
            // half-finished scan.
            runs.step(store, budget);
            lines.step(store, budget);
            // Results can be compared only when both searches have finished, so every 20 steps
            // both are run to the end first.
            if (step % 20 == 19) {
                while (!runs.step(store, budget)) {
                }
                while (!lines.step(store, budget)) {
                }
                ASSERT_EQ(runs.matchCount(), lines.matchCount()) << "round " << round << " step " << step;
                ASSERT_EQ(matchingLines(runs, store), matchingLines(lines, store)) << "round " << round;
            }
        }
    }
}

// A device that sends no line feed: the open line grows, and the ring cuts its front once
// it is alone over the capacity; what is counted as it grows is what a count from scratch finds.
TEST(HistorySearch, AnOpenLineThatNeverEndsIsCountedAsItGrows) {
    std::mt19937 random(7);
    // The second pattern overlaps itself everywhere in its text, so that every cut of the
    // line's front may shift where its matches fall.
    for (const auto& [pattern, alphabet] : {std::pair<std::string, std::string>{"abab", "abx"}, {"aaa", "a"}}) {
        // The 400 reads average about 20 bytes, close to 8000 in total, so the 3000-byte ring has
        // to cut the open line.
        HistoryStore store(3000, 64);
        HistorySearch growing;
        growing.setQuery(exact(pattern));
        // The reference is a new search with the same pattern as a regular expression, which has
        // no earlier state to carry over.
        const auto countAfresh = [&] {
            HistorySearch fresh;
            fresh.setQuery(regex(pattern, true));
            fresh.step(store);
            return fresh.matchCount();
        };
        for (int step = 0; step < 400; ++step) {
            std::string read(random() % 40, 'a');
            for (char& byte : read) byte = alphabet[random() % alphabet.size()];
            store.appendReceived(read, at(step));
            // The growing search is stepped after each read, so a wrong carry-over shows at the
            // step that caused it.
            ASSERT_TRUE(growing.step(store));
            ASSERT_EQ(growing.matchCount(), countAfresh()) << pattern << ", step " << step;
        }
        EXPECT_EQ(store.lineCount(), 1u);
        EXPECT_GT(store.firstOffset(), 0u) << "the ring has cut the line";
        // Ends the line with a match right before the line feed, to check that closing it keeps
        // the count correct.
        store.appendReceived(pattern + "\n", at(400));
        growing.step(store);
        EXPECT_EQ(growing.matchCount(), countAfresh()) << pattern;
        EXPECT_EQ(growing.matchingLineCount(), 1u);
    }
}

}  // namespace

namespace {

// What a view might show: the bytes with every control byte SOH left out.
void withoutSoh(std::string_view bytes, std::string& shown) {
    // Appends to shown and does not clear it first.
    for (const char c : bytes) {
        if (c != '\x01') shown += c;
    }
}

TEST(HistorySearch, MatchesTheShownTextWhenTheViewSaysWhatItShows) {
    // Run once as plain text and once as a regular expression, since the two are searched in
    // different ways.
    for (const SearchQuery& query : {plain("error here"), regex("error h.re")}) {
        HistoryStore store;
        store.appendReceived("er\x01ror here\nerror here\n", at(1));
        store.appendMarker(history::MarkerKind::Disconnected, "\x01 error here \x01", at(2));
        // The last line is left open as "err", to be completed further down.
        store.appendReceived("no\nerr", at(3));
        HistorySearch search;
        search.setQuery(query);
        search.step(store);
        EXPECT_EQ(search.matchCount(), 2u) << "in the bytes: one received line and the marker";
        // Changing what is shown makes the earlier counts stale, so the step after it has to count
        // the old lines again.
        search.setShownText(withoutSoh);
        search.step(store);
        EXPECT_EQ(search.matchCount(), 3u) << "two received lines as shown, the marker as it is";
        std::vector<Match> matches;
        search.matchesIn(store, 0, matches);
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].begin, 0u);
        // The shown text is 10 characters long; in the stored bytes the same stretch is 11 with
        // the control byte.
        EXPECT_EQ(matches[0].end, 10u) << "a range of the shown text";
        store.appendReceived("\x01or here", at(4));
        search.step(store);
        EXPECT_EQ(search.matchCount(), 4u) << "the open line as shown, as it grows";
        search.setShownText(nullptr);
        search.step(store);
        // Back on the bytes, the first line and the open line hold the control byte inside the
        // word and drop out again.
        EXPECT_EQ(search.matchCount(), 2u);
    }
}

}  // namespace
