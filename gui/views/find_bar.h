// The find bar's decisions, on plain state: opened by Ctrl+F, typed into (finding as
// the user types), stepped with Enter/F3 and Shift+Enter/Shift+F3, closed by Escape,
// and what it says ("3 of 17", "no matches", a bad pattern's error). Matches are
// numbered absolutely, as the search counts them, so the current one stays itself
// while lines arrive and while the ring drops the oldest.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t kFindPatternCapacity = 256;

struct FindBar {
    bool open = false;
    bool focusField = false;         // the field takes the keyboard in the next frame
    char pattern[kFindPatternCapacity] = {};
    bool matchCase = false;          // plain text and case-insensitive by default
    bool regex = false;              // the pattern is an RE2 expression
    bool onlyMatching = false;       // the view shows only the lines that match
    bool hasCurrent = false;         // a current match is chosen
    uint64_t current = 0;            // its number, as the search counts them
    bool seekCurrent = false;        // the current match waits to be scrolled into view
    bool seekOnFirstMatch = false;   // none yet: the first match found becomes current
};

// The matches the search holds now, numbered [first, end), and whether it has read
// the whole history yet.
struct MatchRange {
    uint64_t first = 0;
    uint64_t end = 0;
    bool complete = true;
};

enum class FindKey { None, Next, Previous, Close };
// What the keys pressed in this frame ask of the bar, while it has the keyboard.
FindKey findKey(bool enter, bool f3, bool escape, bool shift);

void openFindBar(FindBar& bar);
// Closing ends the filter too; the view returns to where it was.
void closeFindBar(FindBar& bar);
// After the pattern or a toggle changed: the search starts again and the first match
// at or after the view's top becomes current (atOrAfterTop, when there is one).
void findRestarted(FindBar& bar);
// Each frame, after the search has taken the new lines: the current match follows the
// ring, and a search that has just found its first match makes it current.
// firstFromTop: the first match at or after the view's top, when found.
void keepCurrent(FindBar& bar, const MatchRange& matches, bool haveFirstFromTop, uint64_t firstFromTop);
// The next or the previous match, round the ends.
void stepMatch(FindBar& bar, const MatchRange& matches, bool forward);

// What the bar says: "" before a pattern, the pattern's error, "no matches", or
// "3 of 17" ("17 matches" with none current); counts still growing end in "…".
std::string findStatus(const FindBar& bar, const std::string& error, const MatchRange& matches);
