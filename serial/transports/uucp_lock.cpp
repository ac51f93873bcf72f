#include "serial/transports/uucp_lock.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace serial {
namespace {

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool namesLiveProcess(const std::string& lockPath) {
    std::ifstream file(lockPath);
    long pid = 0;
    if (!(file >> pid) || pid <= 0 || pid > INT_MAX) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool isHeldByUucpLock(const std::string& devicePath, const std::vector<std::string>& lockDirs) {
    std::vector<std::string> names{baseName(devicePath)};
    // A link to the device (a COM alias, a by-id link) may be locked under the node's own name.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(devicePath.c_str(), nullptr), &std::free);
    if (resolved && baseName(resolved.get()) != names.front()) names.push_back(baseName(resolved.get()));
    for (const auto& dir : lockDirs) {
        for (const auto& name : names) {
            if (namesLiveProcess(dir + "/LCK.." + name)) return true;
        }
    }
    return false;
}

}  // namespace serial
