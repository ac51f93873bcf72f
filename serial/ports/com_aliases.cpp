/*
 * Hands out an alias the first time a path is asked for, and answers from two maps, filled
 * together, after that.
 */
#include "serial/ports/com_aliases.h"

namespace serial {

std::string ComAliasTable::aliasFor(const std::string& devicePath) {
    auto known = aliasByPath_.find(devicePath);
    if (known != aliasByPath_.end()) return known->second;
    // Nothing is erased, so with two paths known the third gets COM3.
    const std::string alias = "COM" + std::to_string(aliasByPath_.size() + 1);
    aliasByPath_.emplace(devicePath, alias);
    pathByAlias_.emplace(alias, devicePath);
    return alias;
}

std::string ComAliasTable::pathFor(const std::string& alias) const {
    auto known = pathByAlias_.find(alias);
    return known == pathByAlias_.end() ? std::string() : known->second;
}

}  // namespace serial
