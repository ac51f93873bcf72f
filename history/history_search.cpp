/*
 * Counts matches as the store grows, a bounded amount per step. step lets follow take in what the
 * store dropped or cleared, then moves nextLine_ over the closed lines: many at once with
 * countRun, a long one in slices with scanLongLine, or singly with countLine. commitLine files
 * closed lines that match in ascending order with a running total, on which the lookups and the
 * moves between matches rest. The open last line is kept apart in openLine_ and openMatches_ until
 * it closes.
 */
#include "history/history_search.h"

#include <algorithm>
#include <utility>

#include "text/utf8_text.h"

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

// Whether lines (LF included) are shown as their bytes by any view: printable text in
// well-formed UTF-8, each line ending in LF or CR LF.
bool shownAsTheyAre(std::string_view lines) {
    // A tab, a lone CR, 0x7f or a malformed sequence ends the check with false, and countRun then
    // leaves the lines to be counted singly.
    for (size_t at = 0; at < lines.size();) {
        const unsigned char byte = static_cast<unsigned char>(lines[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            ++at;
        } else if (byte == '\n' || (byte == '\r' && at + 1 < lines.size() && lines[at + 1] == '\n')) {
            ++at;
        } else if (byte >= 0x80) {
            const size_t length = utf8SequenceLength(lines.data() + at, lines.size() - at);
            if (length == 0) return false;
            at += length;
        } else {
            return false;
        }
    }
    return true;
}

// Where a closed received line's text ends: before its LF or CR LF.
ByteOffset textEnd(const HistoryStore& store, const LineInfo& info) {
    ByteOffset end = info.offset + info.length;
    std::string last;
    // The last two bytes are enough to tell the line end, so a long line is not read whole. For
    // offset 100 and length 5, bytes 103 and 104 are read, and CR LF there gives 103. A one-byte
    // line reads from its own offset, not from the line before.
    store.readReceived(end >= info.offset + 2 ? end - 2 : info.offset, end, last);
    if (!last.empty() && last.back() == '\n') {
        --end;
        last.pop_back();
        if (!last.empty() && last.back() == '\r') --end;
    }
    return end;
}

// Between clock reads, a step scans about this many bytes.
constexpr size_t kBytesBetweenClockReads = 64 * 1024;
// A run searched at once is at most this long.
constexpr size_t kRunBytes = 64 * 1024;
// A long line is searched in slices of this many bytes.
constexpr size_t kSliceBytes = 256 * 1024;

// The last line of [from, to) that starts at or before offset (from does): galloping
// from the line of the last match, since the next is mostly a few lines on.
LineNumber lineHolding(const HistoryStore& store, LineNumber from, LineNumber to, ByteOffset offset) {
    LineNumber low = from;
    LineNumber step = 1;
    while (low + step < to && store.lineStart(low + step) <= offset) {
        low += step;
        step *= 2;
    }
    LineNumber high = std::min(low + step, to);  // starts after offset, or is the end
    while (high - low > 1) {
        const LineNumber middle = low + (high - low) / 2;
        if (store.lineStart(middle) <= offset) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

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

void HistorySearch::setShownText(ShownText shownText) {
    shownText_ = std::move(shownText);
    restart();
}

void HistorySearch::restart() {
    ++restarts_;
    lines_.clear();
    counted_ = 0;
    droppedMatches_ = 0;
    nextLine_ = 0;
    started_ = false;
    forgetOpenLine();
    current_.reset();
}

void HistorySearch::forgetOpenLine() {
    // openLine_, openRevision_ and the long scan's offsets keep their old values, which mean
    // nothing while openCounted_ and longLine_ are false.
    openCounted_ = false;
    openMatches_ = 0;
    longLine_ = false;
    longStarts_.clear();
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
        // matchesThrough is a running total, so the last dropped entry's value covers the ones
        // before it. With 2, 3 and 1 matches in three lines the totals are 2, 5 and 6; dropping
        // two lines sets droppedMatches_ to 5 and leaves 6 - 5 = 1.
        droppedMatches_ = lines_.front().matchesThrough;
        lines_.pop_front();
    }
    if ((openCounted_ || longLine_) && openLine_ < first) forgetOpenLine();
    if (current_ && current_->line < first) current_.reset();
}

std::string_view HistorySearch::searchedText(const HistoryStore& store, LineNumber line, std::string& scratch,
                                             std::string& shown) const {
    const std::string_view text = matchedText(store, line, scratch);
    if (!shownText_ || store.kindOf(line) != LineKind::Received) return text;
    shown.clear();
    shownText_(text, shown);
    return shown;
}

size_t HistorySearch::countLine(const HistoryStore& store, LineNumber line, std::string& scratch) const {
    return matcher_->count(searchedText(store, line, scratch, shown_));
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
        // Every step counts at least one line, so that any budget makes headway.
        if (bytes > 0 && bytes >= budget.maxBytes) return false;
        if (sinceClock >= kBytesBetweenClockReads) {
            sinceClock = 0;
            if (std::chrono::steady_clock::now() - started >= budget.maxTime) return false;
        }
        const size_t left = bytes < budget.maxBytes ? budget.maxBytes - bytes : 0;
        // A run comes first, as it covers many lines with one search. It gives 0 when fewer than
        // two lines fit or when their shown text may differ from the bytes; the line then goes to
        // the slices or the single count below.
        if (info.kind == LineKind::Received && matcher_->runLength() > 0) {
            const size_t run = countRun(store, left);
            if (run > 0) {
                bytes += run;
                sinceClock += run;
                continue;
            }
        }
        if (info.kind == LineKind::Received && byRuns()) {
            // A false here keeps nextLine_ and the scan's place, so the next step goes on within
            // the same line instead of from its start.
            if (!scanLongLine(store, nextLine_, textEnd(store, info), left, started + budget.maxTime)) return false;
            commitLine(nextLine_, longStarts_.size());
            bytes += info.length;
            sinceClock += info.length;
            continue;
        }
        commitLine(nextLine_, countLine(store, nextLine_, scratch_));
        bytes += info.length;
        // The extra 16 makes empty lines count too: 4096 of them reach 65536 and bring on a clock
        // read, which a length of 0 would never do.
        sinceClock += info.length + 16;
    }
    // The open line is counted again only if the store's revision has moved since. The result
    // replaces openMatches_ rather than adding to it, as it covers the whole line.
    if (nextLine_ < store.endLine() && !(openCounted_ && openLine_ == nextLine_ && openRevision_ == store.revision())) {
        if (bytes > 0 && bytes >= budget.maxBytes) return false;
        if (byRuns()) {
            // bytes is 0 or below maxBytes here, so the subtraction can't wrap.
            if (!scanLongLine(store, nextLine_, store.endOffset(), budget.maxBytes - bytes, started + budget.maxTime)) {
                return false;
            }
            openMatches_ = longStarts_.size();
        } else {
            openMatches_ = countLine(store, nextLine_, scratch_);
        }
        openLine_ = nextLine_;
        openRevision_ = store.revision();
        openCounted_ = true;
    }
    clampCurrent();
    return true;
}

void HistorySearch::commitLine(LineNumber line, size_t matches) {
    // Lines without a match leave no entry. Calls must come in ascending line order, because
    // matchingLineFrom searches lines_ by halves.
    if (matches > 0) {
        counted_ += matches;
        lines_.push_back({line, counted_});
    }
    // The line may have been counted while open; those matches go now, or matchCount would add
    // them twice.
    if ((openCounted_ || longLine_) && openLine_ == line) forgetOpenLine();
    nextLine_ = line + 1;
}

size_t HistorySearch::countRun(const HistoryStore& store, size_t maxBytes) {
    const ByteOffset from = store.lineStart(nextLine_);
    const std::string_view span = store.receivedSpan(from, from + std::min(kRunBytes, maxBytes));
    const ByteOffset spanEnd = from + span.size();
    // The lines before the one that holds the span's end, the open one left out.
    LineNumber runEnd = spanEnd < store.endOffset() ? store.lineAtOffset(spanEnd) : store.endLine();
    while (runEnd > nextLine_ && store.line(runEnd - 1).open) --runEnd;
    if (runEnd <= nextLine_ + 1) return 0;
    const ByteOffset runEndOffset = runEnd < store.endLine() ? store.lineStart(runEnd) : store.endOffset();
    const std::string_view text = span.substr(0, static_cast<size_t>(runEndOffset - from));
    // Lines a view shows otherwise than their bytes are counted one by one.
    if (shownText_ && !shownAsTheyAre(text)) return 0;
    const size_t length = matcher_->runLength();

    // Each match goes to the line that holds it, unless it runs on past that line's end
    // (where a marker cut the line off); the marker and sent lines between are counted
    // one by one, in their places.
    LineNumber side = store.nextSideLine(nextLine_);
    const auto commitSidesBefore = [&](LineNumber limit) {
        for (; side < limit; side = store.nextSideLine(side + 1)) commitLine(side, countLine(store, side, scratch_));
    };
    LineNumber line = nextLine_;
    size_t matches = 0;
    for (size_t at = matcher_->findFrom(text, 0); at != std::string_view::npos;) {
        const ByteOffset begin = from + at;
        const LineNumber holder = lineHolding(store, line, runEnd, begin);
        const ByteOffset holderEnd = holder + 1 < store.endLine() ? store.lineStart(holder + 1) : store.endOffset();
        // If a marker splits "error" into "err" and "or", the received bytes still read "error",
        // but the match at 0 ends at 5, past the line's end at 3. The search goes on one byte
        // later, not past the match, since a match lying whole in the next line may begin inside
        // it.
        if (begin + length > holderEnd) {
            at = matcher_->findFrom(text, at + 1);
            continue;
        }
        if (holder != line && matches > 0) {
            commitSidesBefore(line);
            commitLine(line, matches);
            matches = 0;
        }
        line = holder;
        ++matches;
        // Going on past the match keeps matches from overlapping: "aa" in "aaaa" counts at 0 and
        // 2.
        at = matcher_->findFrom(text, at + length);
    }
    if (matches > 0) {
        commitSidesBefore(line);
        commitLine(line, matches);
    }
    commitSidesBefore(runEnd);
    // Received lines without a match were not committed, so nextLine_ and the open line's state
    // are brought up to the run's end here.
    nextLine_ = runEnd;
    if ((openCounted_ || longLine_) && openLine_ < runEnd) forgetOpenLine();
    return text.size();
}

bool HistorySearch::scanLongLine(const HistoryStore& store, LineNumber line, ByteOffset textEnd, size_t maxBytes,
                                 std::chrono::steady_clock::time_point deadline) {
    const ByteOffset start = store.lineStart(line);
    // Progress belongs to one line, named by openLine_; a scan begun while the line was open can
    // go on after it closes.
    if (!longLine_ || openLine_ != line) {
        forgetOpenLine();
        longLine_ = true;
        openLine_ = line;
        longScanFrom_ = start;
        longStart_ = start;
    }
    // A line alone over the store's capacity loses its oldest bytes, and their matches.
    if (start != longStart_) followCutFront(store, start);
    const size_t length = matcher_->runLength();
    for (size_t scanned = 0;;) {
        const ByteOffset sliceEnd = std::min<ByteOffset>(textEnd, longScanFrom_ + std::max(kSliceBytes, 2 * length));
        if (sliceEnd < longScanFrom_ + length) return true;  // too short for another match
        scratch_.clear();
        store.readReceived(longScanFrom_, sliceEnd, scratch_);
        size_t resume = 0;
        for (size_t at = matcher_->findFrom(scratch_, 0); at != std::string_view::npos;
             at = matcher_->findFrom(scratch_, at + length)) {
            longStarts_.push_back(longScanFrom_ + at);
            resume = at + length;
        }
        // Past the last match, none starts where the rest is too short to hold one.
        scanned += static_cast<size_t>(sliceEnd - longScanFrom_);
        // For length 5 and a slice from 0 to 100, a last match at 60 resumes at 96, as a match may
        // start in bytes 96 to 99 and end in the next slice. A last match at 95 resumes at 100, so
        // its own bytes are not matched again.
        longScanFrom_ = std::max(longScanFrom_ + resume, sliceEnd - length + 1);
        if (sliceEnd == textEnd) return true;
        if (scanned >= maxBytes || std::chrono::steady_clock::now() >= deadline) return false;
    }
}

void HistorySearch::followCutFront(const HistoryStore& store, ByteOffset start) {
    // Dropping the lost matches is not enough, as the others depend on where the scan began. In
    // five a's at 0 to 4, "aa" matches at 0 and 2; with the front cut to 1, a new scan gives 1 and
    // 3, and longScanFrom_ moves from 4 to 5.
    longStart_ = start;
    while (!longStarts_.empty() && longStarts_.front() < start) longStarts_.pop_front();
    const ByteOffset limit = std::max(longScanFrom_, start);  // matches that start before it are known
    longScanFrom_ = limit;
    const size_t length = matcher_->runLength();
    std::deque<ByteOffset> fresh;
    for (ByteOffset at = start; at < limit;) {
        // A match may start as late as limit - 1, so the bytes are read up to limit - 1 + length.
        const ByteOffset sliceEnd = std::min<ByteOffset>(limit - 1 + length, at + std::max(kRunBytes, 2 * length));
        if (sliceEnd < at + length) break;
        scratch_.clear();
        store.readReceived(at, sliceEnd, scratch_);
        ByteOffset next = sliceEnd - length + 1;
        for (size_t found = matcher_->findFrom(scratch_, 0); found != std::string_view::npos;
             found = matcher_->findFrom(scratch_, found + length)) {
            const ByteOffset match = at + found;
            if (match >= limit) break;
            const auto known = std::lower_bound(longStarts_.begin(), longStarts_.end(), match);
            if (known != longStarts_.end() && *known == match) {
                // From here on, both scans are one.
                fresh.insert(fresh.end(), known, longStarts_.end());
                longStarts_.swap(fresh);
                return;
            }
            fresh.push_back(match);
            next = std::max(next, match + length);
        }
        at = next;
    }
    longStarts_.swap(fresh);
    // The last match found anew may reach past where the scan had come.
    if (!longStarts_.empty()) longScanFrom_ = std::max(longScanFrom_, longStarts_.back() + length);
}

bool HistorySearch::scanned(const HistoryStore& store) const {
    if (!matcher_) return true;
    // Counts made before a clear tell nothing of the lines that came after it, so the answer is
    // true just for an empty store.
    if (!started_ || store.clears() != storeClears_) return store.empty();
    const LineNumber next = std::max(nextLine_, store.firstLine());
    if (next >= store.endLine()) return true;
    return next + 1 == store.endLine() && openCounted_ && openLine_ == next && openRevision_ == store.revision();
}

uint64_t HistorySearch::matchCount() const { return counted_ - droppedMatches_ + openMatches_; }

size_t HistorySearch::matchingLineFrom(LineNumber line) const {
    const auto found = std::lower_bound(lines_.begin(), lines_.end(), line,
                                        [](const MatchingLine& entry, LineNumber n) { return entry.line < n; });
    // When no closed line with a match is at or after line, this is lines_.size(): the open line's
    // index if it has matches, otherwise the count.
    return static_cast<size_t>(found - lines_.begin());
}

void HistorySearch::matchesIn(const HistoryStore& store, LineNumber line, std::vector<Match>& into) const {
    if (!matcher_ || !store.hasLine(line)) return;
    std::string scratch;
    std::string shown;
    matcher_->find(searchedText(store, line, scratch, shown), line, into);
}

uint64_t HistorySearch::matchesBefore(size_t index) const {
    if (index >= lines_.size()) return counted_;
    // The first kept line starts from droppedMatches_, not 0: with totals 2, 5 and 6 and the first
    // line dropped, matchesOf(0) is 5 - 2 = 3.
    return index == 0 ? droppedMatches_ : lines_[index - 1].matchesThrough;
}

uint64_t HistorySearch::matchesOf(size_t index) const {
    if (index >= lines_.size()) return openMatches_;
    return lines_[index].matchesThrough - matchesBefore(index);
}

void HistorySearch::clampCurrent() {
    if (!current_) return;
    // A line counted anew can lose matches: the expression "ab$" matches the open line "ab" but no
    // longer "abc". The current match is then let go; if some are left, the index is held to the
    // last of them.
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
    // The index past the closed lines comes back even when the open line has no match or lies
    // before line; both cases wrap to the first.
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
    // Without a current match the index is 0, which the wrap below turns into the last line.
    size_t index = current_ ? matchingLineFrom(current_->line) : 0;
    if (current_ && current_->index > 0) {
        --current_->index;
        return true;
    }
    index = index > 0 ? index - 1 : count - 1;
    // Going back enters a line at its last match. A matching line holds at least one, so the - 1
    // does not wrap.
    current_ = MatchPosition{matchingLine(index), static_cast<size_t>(matchesOf(index) - 1)};
    return true;
}

}  // namespace history
