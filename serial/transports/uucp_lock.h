// UUCP lock files (LCK..<device> holding a process id as text), the way minicom and
// other older tools mark a port as theirs. The monitor only honours them; it never
// writes one.
#pragma once

#include <string>
#include <vector>

namespace serial {

// True when a lock file for the device in one of lockDirs names a live process.
// Stale locks (dead or unreadable process ids) do not count.
bool isHeldByUucpLock(const std::string& devicePath, const std::vector<std::string>& lockDirs);

}  // namespace serial
