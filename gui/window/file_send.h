// Sending a file: one dropped on the window, or one named in the "Send file…" field of
// the send field's menu, whose Tab completes the path as a shell does (Dear ImGui has no
// file dialog). The link sends it byte for byte (use_serial.h).
#pragma once

#include <string>

#include "gui/window/monitor_state.h"

// What Tab makes of a typed path: the longest name that every entry of its folder
// beginning with its last part shares, with "/" after a folder that is the only match;
// the path itself when nothing or nothing more matches. "~/" stands for the home folder.
std::string completePath(const std::string& typed);
// The path typed, with "~/" for the home folder, as the link is to open it.
std::string expandedPath(const std::string& typed);

// The files dropped since the last frame, sent in the order given; each gets its lines.
void sendDroppedFiles(MonitorState& state);
// "Send" in the file field, or Enter there: the file named is sent, and the field
// closes when it could be.
void sendTypedFile(MonitorState& state);
