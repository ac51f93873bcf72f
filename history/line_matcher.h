// A query compiled into what finds it in one line's bytes: plain text (ASCII letters
// folded unless the query is case-sensitive; other letters through RE2's Unicode
// folding), or an RE2 regular expression. Linear time in the line's length whatever the
// pattern, so that a pattern a user types cannot hang the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.h"

namespace history {

struct SearchQuery {
    std::string pattern;
    bool caseSensitive = false;
    bool regex = false;
    bool operator==(const SearchQuery& other) const {
        return pattern == other.pattern && caseSensitive == other.caseSensitive && regex == other.regex;
    }
    bool operator!=(const SearchQuery& other) const { return !(*this == other); }
};

// A match: bytes [begin, end) of the line.
struct Match {
    LineNumber line = 0;
    size_t begin = 0;
    size_t end = 0;
    bool operator==(const Match& other) const {
        return line == other.line && begin == other.begin && end == other.end;
    }
};

class LineMatcher {
public:
    virtual ~LineMatcher() = default;
    // Counts the matches in text, a line's bytes without its LF.
    virtual size_t count(std::string_view text) const = 0;
    // Appends the matches in text to into, each as a range of text, with line set.
    virtual void find(std::string_view text, LineNumber line, std::vector<Match>& into) const = 0;

    // Plain text without CR or LF may be looked for in many lines at once (the caller
    // keeps each match within one line): runLength() is its length, 0 when it may not.
    virtual size_t runLength() const { return 0; }
    // The first match at or after from in text, or npos.
    virtual size_t findFrom(std::string_view /*text*/, size_t /*from*/) const { return std::string_view::npos; }
};

// The matcher for query, or null with error set to the pattern's error text. An empty
// pattern gives null and no error.
std::unique_ptr<LineMatcher> compileQuery(const SearchQuery& query, std::string& error);

}  // namespace history
