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
    bar.seekCurrent = false;
    bar.chooseFirst = false;
}

void findRestarted(FindBar& bar) {
    bar.chooseFirst = bar.pattern[0] != '\0';
    bar.seekCurrent = false;
}

bool chooseFirstNow(const FindBar& bar, bool oneFromTop, const MatchCount& matches) {
    return bar.chooseFirst && (oneFromTop || (matches.complete && matches.count > 0));
}

void noteCurrentChosen(FindBar& bar) {
    bar.chooseFirst = false;
    bar.seekCurrent = true;
}

std::string findStatus(const FindBar& bar, const std::string& error, const MatchCount& matches) {
    if (bar.pattern[0] == '\0') return "";
    if (!error.empty()) return error;
    const std::string more = matches.complete ? "" : "\xe2\x80\xa6";
    if (matches.count == 0) return matches.complete ? "no matches" : more;
    const std::string count = groupedNumber(matches.count) + more;
    if (matches.current == 0) return count + (matches.count == 1 && matches.complete ? " match" : " matches");
    return groupedNumber(matches.current) + " of " + count;
}
