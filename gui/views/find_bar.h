// The find bar's decisions, on plain state: opened by Ctrl+F, typed into (finding as
// the user types), stepped with Enter/F3 and Shift+Enter/Shift+F3, closed by Escape,
// and what it says ("3 of 17", "no matches", a bad pattern's error). The matches and
// the current one are the search's (history/history_search.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kFindPatternCapacity = 256;

struct FindBar {
    bool open = false;
    bool focusField = false;         // the field takes the keyboard in the next frame
    bool caretToEnd = false;         // keys typed before the field had the keyboard: the caret goes after them
    char pattern[kFindPatternCapacity] = {};
    bool matchCase = false;          // plain text and case-insensitive by default
    bool regex = false;              // the pattern is an RE2 expression
    bool onlyMatching = false;       // the view shows only the lines that match
    bool seekCurrent = false;        // the current match waits to be scrolled into view
    bool chooseFirst = false;        // the first match from the view's top is still to be made current
};

// What the search has counted so far.
struct MatchCount {
    uint64_t count = 0;
    uint64_t current = 0;   // the current match's place from 1; 0: none
    bool complete = true;   // every kept line is counted
};

enum class FindKey { None, Next, Previous, Close };
// What the keys pressed in this frame ask of the bar, while it has the keyboard.
FindKey findKey(bool enter, bool f3, bool escape, bool shift);

void openFindBar(FindBar& bar);
// Closing ends the filter too; the view returns to where it was.
void closeFindBar(FindBar& bar);
// After the pattern or a toggle changed: the search starts again, and its first match
// at or after the view's top is to become current once found.
void findRestarted(FindBar& bar);
// Whether that match is to be chosen now: one lies at or after the top, or the whole
// history is counted and one lies anywhere (the first of all, round the end).
bool chooseFirstNow(const FindBar& bar, bool oneFromTop, const MatchCount& matches);
// After a match was made current, by the first choice or a step.
void noteCurrentChosen(FindBar& bar);

// What the bar says: "" before a pattern, the pattern's error, "no matches", or
// "3 of 17" ("17 matches" with none current); a count still growing ends in "…".
std::string findStatus(const FindBar& bar, const std::string& error, const MatchCount& matches);
