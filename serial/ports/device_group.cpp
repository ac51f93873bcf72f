/*
 * Finds a path's owning group through stat and the group database.
 */
#include "serial/ports/device_group.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

std::string deviceGroupOf(const std::string& path) {
    struct stat node {};
    if (stat(path.c_str(), &node) != 0) return std::string();
    std::vector<char> scratch(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(node.st_gid, &entry, scratch.data(), scratch.size(), &found) != 0 || found == nullptr) {
        // A group id that has no entry, or whose lookup fails, is given as its number.
        return std::to_string(node.st_gid);
    }
    return found->gr_name;
}
