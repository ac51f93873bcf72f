/*
 * Turns a query into one of two matchers behind the LineMatcher interface. compileQuery sends
 * regular expressions, and caseless text with bytes beyond ASCII, to RE2; other text goes to a
 * byte search with skip tables built once in the constructor. In both matchers count and find
 * share one private loop, each, so they agree on what a match is. The matchers hold no state that
 * a search changes.
 */
#include "history/line_matcher.h"

#include <algorithm>
#include <array>

#include <re2/re2.h>

#include "text/utf8_text.h"

namespace history {

namespace {

unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

bool isAscii(const std::string& text) {
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Plain text found by Horspool's skips, matched as it is or with A-Z folded to a-z;
// matches do not overlap.
class PlainMatcher : public LineMatcher {
public:
    // pattern must not be empty, as findFrom takes its length minus one; compileQuery returns
    // before building a matcher for an empty one.
    PlainMatcher(const std::string& pattern, bool fold)
        : lineFree_(pattern.find_first_of("\r\n") == std::string::npos) {
        for (unsigned char c : pattern) pattern_.push_back(fold ? foldAscii(c) : c);
        for (unsigned i = 0; i < 256; ++i) map_[i] = fold ? foldAscii(static_cast<unsigned char>(i)) : i;
        skip_.fill(pattern_.size());
        // The distance from a byte's last place to the pattern's end, leaving out the final byte,
        // whose skip could otherwise be 0 and stall the search. "abcab" gives a 1, b 3, c 2 and
        // other bytes 5.
        for (size_t i = 0; i + 1 < pattern_.size(); ++i) skip_[pattern_[i]] = pattern_.size() - 1 - i;
        // findFrom looks up skips by the unfolded text byte, so capitals need the skips of their
        // small letters.
        if (fold) {
            for (unsigned c = 'A'; c <= 'Z'; ++c) skip_[c] = skip_[c - 'A' + 'a'];
        }
    }

    size_t count(std::string_view text) const override {
        size_t matches = 0;
        each(text, [&](size_t) { ++matches; });
        return matches;
    }
    void find(std::string_view text, LineNumber line, std::vector<Match>& into) const override {
        each(text, [&](size_t at) { into.push_back({line, at, at + pattern_.size()}); });
    }
    size_t runLength() const override { return lineFree_ ? pattern_.size() : 0; }
    // Tests the byte under the pattern's end first and moves on by its skip. For "abcab" in
    // "xxabcab", the window at 0 ends on c, skips 2, and matches at 2.
    size_t findFrom(std::string_view text, size_t from) const override {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const size_t length = pattern_.size();
        const size_t last = length - 1;
        for (size_t at = from; at + length <= text.size();) {
            const unsigned char tail = bytes[at + last];
            if (map_[tail] == pattern_[last] && matchesAt(bytes + at)) return at;
            at += skip_[tail];
        }
        return std::string_view::npos;
    }

private:
    template <typename Found>
    void each(std::string_view text, Found found) const {
        for (size_t at = findFrom(text, 0); at != std::string_view::npos; at = findFrom(text, at + pattern_.size())) {
            found(at);
        }
    }
    // Leaves out the last byte, which findFrom has already compared.
    bool matchesAt(const unsigned char* bytes) const {
        for (size_t i = 0; i + 1 < pattern_.size(); ++i) {
            if (map_[bytes[i]] != pattern_[i]) return false;
        }
        return true;
    }

    bool lineFree_;                              // no CR or LF in it
    std::basic_string<unsigned char> pattern_;  // folded when fold_
    std::array<unsigned char, 256> map_;        // each byte as compared
    std::array<size_t, 256> skip_;
};

// A regular expression, or plain text with letters beyond ASCII folded by RE2.
class Re2Matcher : public LineMatcher {
public:
    explicit Re2Matcher(std::unique_ptr<re2::RE2> re) : re_(std::move(re)) {}

    size_t count(std::string_view text) const override {
        size_t matches = 0;
        each(text, [&](size_t, size_t) { ++matches; });
        return matches;
    }
    void find(std::string_view text, LineNumber line, std::vector<Match>& into) const override {
        each(text, [&](size_t begin, size_t end) { into.push_back({line, begin, end}); });
    }

private:
    template <typename Found>
    void each(std::string_view text, Found found) const {
        // RE2 gets the whole text with a start position rather than a shortened text, so that ^
        // and \b still see what comes before.
        const re2::StringPiece whole(text.data(), text.size());
        size_t at = 0;
        re2::StringPiece match;
        // at may equal the size, so that an empty match at the end of the text is found too.
        while (at <= text.size() && re_->Match(whole, at, text.size(), re2::RE2::UNANCHORED, &match, 1)) {
            const size_t begin = static_cast<size_t>(match.data() - text.data());
            const size_t end = begin + match.size();
            found(begin, end);
            if (end > begin) {
                at = end;
            } else {
                // An empty match: go on after the character it stands before.
                if (begin >= text.size()) return;
                // Stepping by a whole character keeps the search from resuming inside one, and at
                // least 1 ensures progress. "x*" on "ab" gives empty matches at 0, 1 and 2, then
                // stops.
                at = begin + std::max<size_t>(1, utf8SequenceLength(text.data() + begin, text.size() - begin));
            }
        }
    }

    std::unique_ptr<re2::RE2> re_;
};

std::unique_ptr<LineMatcher> compileRe2(const SearchQuery& query, std::string& error) {
    re2::RE2::Options options;
    options.set_log_errors(false);
    options.set_case_sensitive(query.caseSensitive);
    // Plain text is taken literally, so a dot in it matches only a dot.
    options.set_literal(!query.regex);
    auto re = std::make_unique<re2::RE2>(query.pattern, options);
    if (!re->ok()) {
        error = re->error();
        return nullptr;
    }
    return std::make_unique<Re2Matcher>(std::move(re));
}

}  // namespace

std::unique_ptr<LineMatcher> compileQuery(const SearchQuery& query, std::string& error) {
    error.clear();
    if (query.pattern.empty()) return nullptr;
    if (query.regex) return compileRe2(query, error);
    // Exact bytes need no folding, so this also serves text beyond ASCII.
    if (query.caseSensitive) return std::make_unique<PlainMatcher>(query.pattern, false);
    if (isAscii(query.pattern)) return std::make_unique<PlainMatcher>(query.pattern, true);
    return compileRe2(query, error);
}

}  // namespace history
