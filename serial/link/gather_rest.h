// How long the reader rests after a read, so that a stream's small chunks gather
// into fewer reads without a fast stream ever filling the port's buffer meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

namespace serial {

// What one rest may let gather at the rate of the last read: far below the
// kernel's 4 KiB tty buffer, whose filling would hold the sender back.
constexpr size_t kGatherLimitBytes = 1024;

// gatherMs: the longest rest (0: none). msSincePreviousRead: since the read before
// this one ended; a first read counts as one after a long silence.
uint32_t gatherRestMs(uint32_t gatherMs, size_t bytesRead, uint64_t msSincePreviousRead);

}  // namespace serial
