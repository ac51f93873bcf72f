// The lines sent before, for Up and Down in the send field, as a shell recalls them:
// Up steps to older lines, Down back to newer ones and, past the newest, to what was
// being typed when the stepping began. Plain data: the field only calls it.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class LineRecall {
public:
    static constexpr size_t kCapacity = 100;

    // A line just sent becomes the newest; one that repeats the newest is kept once,
    // an empty one not at all. The stepping starts again from the field's own text.
    void remember(const std::string& line);
    // Up, the field holding fieldText: the next older line; none when there is no
    // older one (the field keeps what it shows).
    std::optional<std::string> older(const std::string& fieldText);
    // Down: the next newer line, and after the newest the text typed before stepping
    // began; none when not stepping.
    std::optional<std::string> newer();

    // Oldest first, as kept in the settings file.
    std::vector<std::string> lines() const { return {lines_.begin(), lines_.end()}; }
    // Lines from the settings file, oldest first, under the same rules as remember.
    void restore(const std::vector<std::string>& lines);

private:
    std::deque<std::string> lines_;  // oldest first
    size_t shown_ = 0;               // the line the field shows; lines_.size(): the draft
    std::string draft_;              // what was typed when stepping began
};
