// Who may open a device node on Linux: its owner group, which a user who is refused
// (EACCES) must join. On Debian serial adapters belong to dialout.
#pragma once

#include <string>

// The name of the group that owns path; empty when the node cannot be looked at.
std::string deviceGroupOf(const std::string& path);
