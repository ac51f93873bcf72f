// The echo of what is sent: with "Show sent" on, each send handed to the link becomes a
// sent line of the history store, which the full-history view shows dimmed after "→ ".
// The store keeps the echo as the view shows it, so that find, filter and Copy read
// the same text; it never reaches the log, the history panel, Save history or the hex
// view, which hold received bytes only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "gui/window/monitor_state.h"

constexpr const char* kSentPrefix = "\xe2\x86\x92 ";  // "→ "

// "→ AT+GMR" for "AT+GMR\r\n": the bytes after the prefix as the view shows a received
// line, their end of line ending the echo.
std::string sentLineText(std::string_view bytes);
// "→ file boot.bin (12,345 bytes)"; without the size when it is not known.
std::string sentFileText(const std::string& fileName, bool sizeKnown, uint64_t size);

// The bytes just handed to the link, echoed at `at` when "Show sent" is on.
void echoSent(MonitorState& state, std::string_view bytes, history::Time at);
// A file just queued, echoed as one line naming it and its size.
void echoSentFile(MonitorState& state, const std::filesystem::path& path, history::Time at);
void toggleShowSent(MonitorState& state);
