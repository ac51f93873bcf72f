// Find and filter over the history store: a query (plain text, case-insensitive unless
// asked; or an RE2 regular expression), its matches per line, the current match, and the
// list of matching lines that the filter shows. Plain data; no GUI.
//
// API in short:
//   HistorySearch search;
//   search.setQuery({"error", caseSensitive, regex})   false with error() for a bad pattern
//   search.step(store, budget)     scans on for at most the budget's bytes or time; call
//                                  once a frame: it catches up with the store, then keeps
//                                  up with new lines, lines the ring dropped and clear()
//   search.scanned(store)          true once every kept line is counted
//   search.matchCount()            matches in the kept lines counted so far ("3 of 17")
//   search.matchingLines()         the filter: numbers of the kept lines with a match
//   search.matchesIn(store, n, v)  the matches of line n (byte ranges), for highlighting
//   search.current(), next(), previous(), selectFrom(line)   the current match
//
// Matches never cross lines (a received line's LF is not matched: a pattern is one line
// of text). Plain text matches do not overlap; a regular expression's `^` and `$` are the
// line's ends. The newest line, while open, is counted again as it grows: plain text only in
// the bytes that came since, so that a device that sends no line feed costs a step only its
// new bytes; a regular expression in the whole line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "history/line_matcher.h"

namespace history {

// How much one step may do: it stops after maxBytes bytes of lines, or once maxTime has
// passed (checked between lines and every few kilobytes), whichever comes first.
struct SearchBudget {
    size_t maxBytes = SIZE_MAX;
    std::chrono::steady_clock::duration maxTime = std::chrono::milliseconds(4);
};

// The current match: the line, and which of its matches (0 for the first).
struct MatchPosition {
    LineNumber line = 0;
    size_t index = 0;
    bool operator==(const MatchPosition& other) const { return line == other.line && index == other.index; }
};

class HistorySearch {
public:
    HistorySearch();
    ~HistorySearch();

    // Starts over with a new query; false (and error() its text) for a bad pattern, after
    // which nothing matches. An empty pattern matches nothing and is no error.
    bool setQuery(const SearchQuery& query);
    const SearchQuery& query() const { return query_; }
    bool valid() const;
    // Grows each time counting starts over (a new query, reset(), setShownText()).
    uint64_t restarts() const { return restarts_; }
    const std::string& error() const;
    // Matches nothing until the next setQuery.
    void reset();
    // What a view shows of a received line's text (its bytes without the line break),
    // when that is not the bytes themselves: matches are then looked for in what it
    // writes to shown, one line at a time, and lie in it. Printable text in well-formed
    // UTF-8 must be shown as it is: lines of nothing else are still looked through many at
    // once. Null: the bytes. Counts anew.
    using ShownText = std::function<void(std::string_view bytes, std::string& shown)>;
    void setShownText(ShownText shownText);

    // Counts on; returns true once every kept line is counted.
    bool step(const HistoryStore& store, const SearchBudget& budget = SearchBudget());
    bool scanned(const HistoryStore& store) const;

    // Matches in the kept lines counted so far.
    uint64_t matchCount() const;
    // The kept lines counted so far that hold a match, in order.
    size_t matchingLineCount() const { return lines_.size() + (openMatches_ > 0 ? 1 : 0); }
    LineNumber matchingLine(size_t index) const { return index < lines_.size() ? lines_[index].line : openLine_; }
    // The index in the matching lines of the first one at or after line; the count when none.
    size_t matchingLineFrom(LineNumber line) const;

    // The matches of a kept line, as its byte ranges, appended to into.
    void matchesIn(const HistoryStore& store, LineNumber line, std::vector<Match>& into) const;

    // The current match; none until one is chosen, or once its line is dropped.
    std::optional<MatchPosition> current() const { return current_; }
    // Its place among all counted matches, from 1 ("3 of 17"); 0 when none.
    uint64_t currentOrdinal() const;
    // Makes the first match at or after line current (the first of all when none lies
    // after it); false when there is no match.
    bool selectFrom(LineNumber line);
    // The next (or previous) match, wrapping at the ends; without a current match, the
    // first (or the last). False when there is no match.
    bool next();
    bool previous();

private:
    struct MatchingLine {
        LineNumber line;
        uint64_t matchesThrough;  // matches counted in this line and all before it since the start
    };
    void restart();
    // Plain text may be looked for in many lines at once, and in a line's new bytes only.
    bool byRuns() const { return matcher_->runLength() > 0 && !shownText_; }
    std::string_view searchedText(const HistoryStore& store, LineNumber line, std::string& scratch,
                                  std::string& shown) const;
    void follow(const HistoryStore& store);
    void dropBefore(LineNumber first);
    size_t countLine(const HistoryStore& store, LineNumber line, std::string& scratch) const;
    // Counts the closed lines from nextLine_ that lie whole in one stretch of the store's
    // bytes with one search over them all; returns the bytes covered (0: none lie so).
    size_t countRun(const HistoryStore& store, size_t maxBytes);
    void commitLine(LineNumber line, size_t matches);
    // Plain text in a received line too long for a run, or open and growing: scans on from
    // where the last scan ended, in slices, up to textEnd, or until about maxBytes are
    // scanned or the deadline has passed; true once at textEnd.
    bool scanLongLine(const HistoryStore& store, LineNumber line, ByteOffset textEnd, size_t maxBytes,
                      std::chrono::steady_clock::time_point deadline);
    void forgetOpenLine();
    // The ring has cut the long line's front at start: its matches become those a scan from
    // the new start finds (which keeps no match apart from where it started), found anew until
    // they meet the ones found before.
    void followCutFront(const HistoryStore& store, ByteOffset start);
    // Of the matching lines (the open one last): how many matches it holds.
    uint64_t matchesOf(size_t index) const;
    uint64_t matchesBefore(size_t index) const;
    void clampCurrent();

    SearchQuery query_;
    std::unique_ptr<LineMatcher> matcher_;
    std::string error_;
    std::deque<MatchingLine> lines_;   // closed lines with matches
    uint64_t counted_ = 0;             // matches in closed lines since the start
    uint64_t droppedMatches_ = 0;      // of those, in lines the ring dropped
    LineNumber nextLine_ = 0;          // the first line not counted yet
    uint64_t storeClears_ = 0;         // the store's clears() when counting began
    bool started_ = false;
    // The open newest line, counted anew as it grows.
    LineNumber openLine_ = 0;
    uint64_t openRevision_ = 0;  // the store's revision when it was counted
    bool openCounted_ = false;
    uint64_t openMatches_ = 0;
    // Plain text in openLine_ (open, or too long for a run) as far as it is scanned.
    bool longLine_ = false;
    std::deque<ByteOffset> longStarts_;  // where its matches start
    ByteOffset longScanFrom_ = 0;        // where the next match may start
    ByteOffset longStart_ = 0;           // where the line started when last scanned
    std::optional<MatchPosition> current_;
    std::string scratch_;
    ShownText shownText_;
    uint64_t restarts_ = 0;
    mutable std::string shown_;  // a line's shown text while it is counted
};

}  // namespace history
