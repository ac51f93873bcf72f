#include "serial/link/gather_rest.h"

#include <algorithm>

namespace serial {

uint32_t gatherRestMs(uint32_t gatherMs, size_t bytesRead, uint64_t msSincePreviousRead) {
    if (gatherMs == 0 || bytesRead == 0) return 0;
    // The time the stream took for this read's bytes scales to the limit's bytes. At
    // the clock's resolution it may have been up to a millisecond shorter: a flood
    // read twice within one tick or across one must not rest.
    if (msSincePreviousRead == 0) return 0;
    const uint64_t msSince = std::min<uint64_t>(msSincePreviousRead - 1, UINT32_MAX);
    const uint64_t msForLimit = msSince * kGatherLimitBytes / bytesRead;
    return static_cast<uint32_t>(std::min<uint64_t>(gatherMs, msForLimit));
}

}  // namespace serial
