#include "gui/views/find_bar.h"

#include "gui/views/view_position.h"

FindKey findKey(bool enter, bool f3, bool escape, bool shift) {
    if (escape) return FindKey::Close;
    if (enter || f3) return shift ? FindKey::Previous : FindKey::Next;
    return FindKey::None;
}

void openFindBar(FindBar& bar) {
    bar.open = true;
    bar.focusField = true;
}

void closeFindBar(FindBar& bar) {
    bar.open = false;
    bar.focusField = false;
    bar.onlyMatching = false;
}

void findRestarted(FindBar& bar) {
    bar.hasCurrent = false;
    bar.seekOnFirstMatch = bar.pattern[0] != '\0';
    bar.seekCurrent = false;
}

void keepCurrent(FindBar& bar, const MatchRange& matches, bool haveFirstFromTop, uint64_t firstFromTop) {
    if (bar.hasCurrent && bar.current < matches.first) {
        // The ring has dropped it: the oldest kept takes its place.
        if (matches.end > matches.first) {
            bar.current = matches.first;
        } else {
            bar.hasCurrent = false;
        }
    }
    if (!bar.seekOnFirstMatch) return;
    if (haveFirstFromTop) {
        bar.current = firstFromTop;
    } else if (matches.complete && matches.end > matches.first) {
        bar.current = matches.first;  // none below the top: round to the first
    } else {
        return;
    }
    bar.hasCurrent = true;
    bar.seekOnFirstMatch = false;
    bar.seekCurrent = true;
}

void stepMatch(FindBar& bar, const MatchRange& matches, bool forward) {
    if (matches.end <= matches.first) return;
    if (!bar.hasCurrent) {
        bar.current = forward ? matches.first : matches.end - 1;
    } else if (forward) {
        bar.current = bar.current + 1 < matches.end ? bar.current + 1 : matches.first;
    } else {
        bar.current = bar.current > matches.first ? bar.current - 1 : matches.end - 1;
    }
    bar.hasCurrent = true;
    bar.seekOnFirstMatch = false;
    bar.seekCurrent = true;
}

std::string findStatus(const FindBar& bar, const std::string& error, const MatchRange& matches) {
    if (bar.pattern[0] == '\0') return "";
    if (!error.empty()) return error;
    const uint64_t count = matches.end - matches.first;
    const std::string more = matches.complete ? "" : "\xe2\x80\xa6";
    if (count == 0) return matches.complete ? "no matches" : more;
    if (!bar.hasCurrent) return groupedNumber(count) + more + (count == 1 && matches.complete ? " match" : " matches");
    return groupedNumber(bar.current - matches.first + 1) + " of " + groupedNumber(count) + more;
}
