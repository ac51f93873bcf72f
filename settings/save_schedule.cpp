#include "settings/save_schedule.h"

#include <algorithm>

namespace settings {

double SaveSchedule::secondsUntilDue(double now) const {
    if (!pending_) return kNever;
    return std::max(0.0, dueAt() - now);
}

void SaveSchedule::written(double now) {
    pending_ = false;
    lastWriteAt_ = now;
}

}  // namespace settings
