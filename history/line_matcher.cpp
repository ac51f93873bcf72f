#include "history/line_matcher.h"

#include <algorithm>
#include <array>
#include <functional>

#include <re2/re2.h>

#include "text/utf8_text.h"

namespace history {

namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct FoldedEqual {
    bool operator()(char a, char b) const { return foldAscii(a) == foldAscii(b); }
};
struct FoldedHash {
    size_t operator()(char c) const { return static_cast<unsigned char>(foldAscii(c)); }
};

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Plain text whose letters are ASCII, matched as they are or with A-Z folded to a-z;
// matches do not overlap.
template <typename Equal, typename Hash>
class PlainMatcher : public LineMatcher {
public:
    explicit PlainMatcher(std::string pattern)
        : pattern_(std::move(pattern)), searcher_(pattern_.begin(), pattern_.end(), Hash(), Equal()) {}

    size_t count(std::string_view text) const override {
        size_t matches = 0;
        each(text, [&](size_t) { ++matches; });
        return matches;
    }
    void find(std::string_view text, LineNumber line, std::vector<Match>& into) const override {
        each(text, [&](size_t at) { into.push_back({line, at, at + pattern_.size()}); });
    }

private:
    template <typename Found>
    void each(std::string_view text, Found found) const {
        const char* at = text.data();
        const char* end = text.data() + text.size();
        while (static_cast<size_t>(end - at) >= pattern_.size()) {
            const char* match = std::search(at, end, searcher_);
            if (match == end) return;
            found(static_cast<size_t>(match - text.data()));
            at = match + pattern_.size();
        }
    }

    std::string pattern_;
    std::boyer_moore_horspool_searcher<std::string::const_iterator, Hash, Equal> searcher_;
};

struct ExactHash {
    size_t operator()(char c) const { return static_cast<unsigned char>(c); }
};
using ExactMatcher = PlainMatcher<std::equal_to<char>, ExactHash>;
using FoldedMatcher = PlainMatcher<FoldedEqual, FoldedHash>;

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
        const re2::StringPiece whole(text.data(), text.size());
        size_t at = 0;
        re2::StringPiece match;
        while (at <= text.size() && re_->Match(whole, at, text.size(), re2::RE2::UNANCHORED, &match, 1)) {
            const size_t begin = static_cast<size_t>(match.data() - text.data());
            const size_t end = begin + match.size();
            found(begin, end);
            if (end > begin) {
                at = end;
            } else {
                // An empty match: go on after the character it stands before.
                if (begin >= text.size()) return;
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
    if (query.caseSensitive) return std::make_unique<ExactMatcher>(query.pattern);
    if (isAscii(query.pattern)) return std::make_unique<FoldedMatcher>(query.pattern);
    return compileRe2(query, error);
}

}  // namespace history
