// The style each line of the history store starts in, as colours last from line to line:
// worked out once as lines arrive (only the sequences are read), kept only at the lines
// where it changes, forgotten with the lines the ring drops, and back to the default after
// each marker line (a connect starts afresh) and after "Clear". Plain.
#pragma once

#include <cstddef>
#include <deque>

#include "history/history_store.h"
#include "terminal/text_style.h"

class LineStyles {
public:
    // Takes in the lines closed since the last call.
    void sync(const history::HistoryStore& store);
    // The style line starts in; line lies at or before the first line not closed.
    terminal::TextStyle at(history::LineNumber line) const;
    size_t memoryBytes() const { return changes_.size() * sizeof(Change); }

private:
    struct Change {
        history::LineNumber line;
        terminal::TextStyle style;  // from this line on
    };
    void restart(history::LineNumber next);

    std::deque<Change> changes_;
    history::LineNumber next_ = 0;     // the first line not taken in
    terminal::TextStyle style_;        // the style next_ starts in
    uint64_t clears_ = 0;
    bool started_ = false;
    std::string scratch_;
};
