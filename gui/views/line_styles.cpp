/*
 * Reads closed lines in order and keeps a list of the lines where the starting style changes, so
 * that at finds a line's style by binary search. next_, style_ and clears_ carry the reading from
 * one sync to the next. Lines closed since the last sync are not yet counted in at's answer.
 */
#include "gui/views/line_styles.h"

#include <algorithm>

#include "terminal/terminal_text.h"

void LineStyles::restart(history::LineNumber next) {
    changes_.clear();
    next_ = next;
    style_ = terminal::TextStyle();
    clears_ = 0;
    started_ = true;
}

void LineStyles::sync(const history::HistoryStore& store) {
    if (!started_ || clears_ != store.clears() || next_ < store.firstLine()) {
        // restart sets clears_ to 0, so the store's count is put in after it; otherwise the next
        // sync could start over again.
        const uint64_t clears = store.clears();
        restart(store.firstLine());
        clears_ = clears;
    }
    while (changes_.size() >= 2 && changes_[1].line <= store.firstLine()) changes_.pop_front();
    for (; next_ < store.endLine(); ++next_) {
        const history::LineInfo info = store.line(next_);
        // An open line may still grow, so next_ stays on it for a later sync.
        if (info.open) break;
        terminal::TextStyle after = style_;
        if (info.kind == history::LineKind::Marker) {
            after = terminal::TextStyle();
        } else if (info.kind == history::LineKind::Received) {
            after = terminal::styleAfter(store.lineView(next_, scratch_), style_);
        }
        if (after != style_) changes_.push_back(Change{next_ + 1, after});
        style_ = after;
    }
}

terminal::TextStyle LineStyles::at(history::LineNumber line) const {
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), line,
                                        [](history::LineNumber n, const Change& change) { return n < change.line; });
    if (after == changes_.begin()) return terminal::TextStyle();
    return std::prev(after)->style;
}
