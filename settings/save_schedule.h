// When the settings are written: a change at once when the last write is a second old,
// else a second after it, so that a burst of changes is one write; and at exit. Times
// are seconds on one clock, given by the caller.
#pragma once

#include <limits>

namespace settings {

class SaveSchedule {
public:
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    static constexpr double kLeastGap = 1.0;

    // A setting now differs from what the file holds.
    void noteChange() { pending_ = true; }
    bool pending() const { return pending_; }
    bool writeDue(double now) const { return pending_ && now >= dueAt(); }
    // How long the caller may wait before a write is due; kNever when none is pending.
    double secondsUntilDue(double now) const;
    // A write was made (or tried): nothing is pending until the next change.
    void written(double now);

private:
    double dueAt() const { return lastWriteAt_ + kLeastGap; }

    bool pending_ = false;
    double lastWriteAt_ = -kNever;
};

}  // namespace settings
