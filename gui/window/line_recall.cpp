/*
 * Keeps sent lines and a position among them that older and newer move.
 */
#include "gui/window/line_recall.h"

void LineRecall::remember(const std::string& line) {
    if (!line.empty() && (lines_.empty() || lines_.back() != line)) {
        lines_.push_back(line);
        // The 101st line pushes out the oldest.
        if (lines_.size() > kCapacity) lines_.pop_front();
    }
    // Set after the list has changed, since the draft's position is its size.
    shown_ = lines_.size();
    draft_.clear();
}

// With a and b kept and x typed, Up gives b, then a, then nothing; Down gives b, then x.
std::optional<std::string> LineRecall::older(const std::string& fieldText) {
    if (shown_ == 0) return std::nullopt;
    if (shown_ == lines_.size()) draft_ = fieldText;
    --shown_;
    return lines_[shown_];
}

std::optional<std::string> LineRecall::newer() {
    if (shown_ >= lines_.size()) return std::nullopt;
    ++shown_;
    return shown_ == lines_.size() ? draft_ : lines_[shown_];
}

void LineRecall::restore(const std::vector<std::string>& lines) {
    lines_.clear();
    for (const std::string& line : lines) remember(line);
}
