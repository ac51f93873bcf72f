// COM aliases for Linux device nodes: the first node seen in a run becomes COM1, the
// next COM2, and so on. A node keeps its alias for the whole run, also while it is
// unplugged, and no alias is ever handed to another node.
#pragma once

#include <map>
#include <string>

namespace serial {

class ComAliasTable {
public:
    // The alias of node ("COM3"), given now if the node has none yet.
    std::string aliasFor(const std::string& devicePath);
    // The node that alias names, or empty text when it names none.
    std::string pathFor(const std::string& alias) const;

private:
    std::map<std::string, std::string> aliasByPath_;
    std::map<std::string, std::string> pathByAlias_;
};

}  // namespace serial
