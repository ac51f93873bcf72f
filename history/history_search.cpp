#include "history/history_search.h"

#include <algorithm>

namespace history {

namespace {

// A line's bytes as the matcher sees them: without the LF or CR LF that ends it.
std::string_view matchedText(const HistoryStore& store, LineNumber line, std::string& scratch) {
    std::string_view text = store.lineView(line, scratch);
    if (store.line(line).kind != LineKind::Received) return text;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// Between clock reads, a step scans about this many bytes.
constexpr size_t kBytesBetweenClockReads = 64 * 1024;

}  // namespace

HistorySearch::HistorySearch() = default;
HistorySearch::~HistorySearch() = default;

bool HistorySearch::setQuery(const SearchQuery& query) {
    query_ = query;
    matcher_ = compileQuery(query, error_);
    restart();
    return error_.empty();
}

bool HistorySearch::valid() const { return error_.empty(); }
const std::string& HistorySearch::error() const { return error_; }

void HistorySearch::reset() {
    query_ = SearchQuery();
    matcher_.reset();
    error_.clear();
    restart();
}

void HistorySearch::restart() {
    lines_.clear();
    counted_ = 0;
    droppedMatches_ = 0;
    nextLine_ = 0;
    started_ = false;
    openCounted_ = false;
    openMatches_ = 0;
    current_.reset();
}

void HistorySearch::follow(const HistoryStore& store) {
    if (!started_ || store.clears() != storeClears_) {
        restart();
        started_ = true;
        storeClears_ = store.clears();
        nextLine_ = store.firstLine();
    }
    dropBefore(store.firstLine());
    nextLine_ = std::max(nextLine_, store.firstLine());
}

void HistorySearch::dropBefore(LineNumber first) {
    while (!lines_.empty() && lines_.front().line < first) {
        droppedMatches_ = lines_.front().matchesThrough;
        lines_.pop_front();
    }
    if (openCounted_ && openLine_ < first) {
        openCounted_ = false;
        openMatches_ = 0;
    }
    if (current_ && current_->line < first) current_.reset();
}

size_t HistorySearch::countLine(const HistoryStore& store, LineNumber line, std::string& scratch) const {
    return matcher_->count(matchedText(store, line, scratch));
}

bool HistorySearch::step(const HistoryStore& store, const SearchBudget& budget) {
    if (!matcher_) return true;
    follow(store);
    const auto started = std::chrono::steady_clock::now();
    size_t bytes = 0;
    size_t sinceClock = 0;
    while (nextLine_ < store.endLine()) {
        const LineInfo info = store.line(nextLine_);
        if (info.open) break;
        if (bytes >= budget.maxBytes) return false;
        if (sinceClock >= kBytesBetweenClockReads) {
            sinceClock = 0;
            if (std::chrono::steady_clock::now() - started >= budget.maxTime) return false;
        }
        const size_t matches = countLine(store, nextLine_, scratch_);
        if (matches > 0) {
            counted_ += matches;
            lines_.push_back({nextLine_, counted_});
        }
        if (openCounted_ && openLine_ == nextLine_) {
            openCounted_ = false;
            openMatches_ = 0;
        }
        bytes += info.length;
        sinceClock += info.length + 16;
        ++nextLine_;
    }
    if (nextLine_ < store.endLine() && !(openCounted_ && openLine_ == nextLine_ && openRevision_ == store.revision())) {
        if (bytes >= budget.maxBytes) return false;
        openLine_ = nextLine_;
        openMatches_ = countLine(store, nextLine_, scratch_);
        openRevision_ = store.revision();
        openCounted_ = true;
    }
    clampCurrent();
    return true;
}

bool HistorySearch::scanned(const HistoryStore& store) const {
    if (!matcher_) return true;
    if (!started_ || store.clears() != storeClears_) return store.empty();
    const LineNumber next = std::max(nextLine_, store.firstLine());
    if (next >= store.endLine()) return true;
    return next + 1 == store.endLine() && openCounted_ && openLine_ == next && openRevision_ == store.revision();
}

uint64_t HistorySearch::matchCount() const { return counted_ - droppedMatches_ + openMatches_; }

size_t HistorySearch::matchingLineFrom(LineNumber line) const {
    const auto found = std::lower_bound(lines_.begin(), lines_.end(), line,
                                        [](const MatchingLine& entry, LineNumber n) { return entry.line < n; });
    return static_cast<size_t>(found - lines_.begin());
}

void HistorySearch::matchesIn(const HistoryStore& store, LineNumber line, std::vector<Match>& into) const {
    if (!matcher_ || !store.hasLine(line)) return;
    std::string scratch;
    matcher_->find(matchedText(store, line, scratch), line, into);
}

uint64_t HistorySearch::matchesBefore(size_t index) const {
    if (index >= lines_.size()) return counted_;
    return index == 0 ? droppedMatches_ : lines_[index - 1].matchesThrough;
}

uint64_t HistorySearch::matchesOf(size_t index) const {
    if (index >= lines_.size()) return openMatches_;
    return lines_[index].matchesThrough - matchesBefore(index);
}

void HistorySearch::clampCurrent() {
    if (!current_) return;
    const size_t index = matchingLineFrom(current_->line);
    if (index >= matchingLineCount() || matchingLine(index) != current_->line) {
        current_.reset();
        return;
    }
    current_->index = std::min<size_t>(current_->index, static_cast<size_t>(matchesOf(index) - 1));
}

uint64_t HistorySearch::currentOrdinal() const {
    if (!current_) return 0;
    const size_t index = matchingLineFrom(current_->line);
    return matchesBefore(index) - droppedMatches_ + current_->index + 1;
}

bool HistorySearch::selectFrom(LineNumber line) {
    const size_t count = matchingLineCount();
    if (count == 0) return false;
    size_t index = matchingLineFrom(line);
    if (index == lines_.size() && (openMatches_ == 0 || openLine_ < line)) index = 0;
    current_ = MatchPosition{matchingLine(index), 0};
    return true;
}

bool HistorySearch::next() {
    const size_t count = matchingLineCount();
    if (count == 0) return false;
    if (!current_) {
        current_ = MatchPosition{matchingLine(0), 0};
        return true;
    }
    const size_t index = matchingLineFrom(current_->line);
    if (current_->index + 1 < matchesOf(index)) {
        ++current_->index;
        return true;
    }
    const size_t following = index + 1 < count ? index + 1 : 0;
    current_ = MatchPosition{matchingLine(following), 0};
    return true;
}

bool HistorySearch::previous() {
    const size_t count = matchingLineCount();
    if (count == 0) return false;
    size_t index = current_ ? matchingLineFrom(current_->line) : 0;
    if (current_ && current_->index > 0) {
        --current_->index;
        return true;
    }
    index = index > 0 ? index - 1 : count - 1;
    current_ = MatchPosition{matchingLine(index), static_cast<size_t>(matchesOf(index) - 1)};
    return true;
}

}  // namespace history
