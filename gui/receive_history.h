// The receive history: what the device has sent, as one text of at most 1023 bytes
// that always ends with the newest byte received.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/monitor_state.h"

constexpr uint64_t kHistoryMaxLength = kTextCapacity - 1;
// A flood cannot hold the window still: a frame takes at most this many bytes.
constexpr uint32_t kMaxReadPerFrame = 64 * 1024;

// Appends received bytes, leaving out zero bytes (they would end the text). Room is
// made by dropping whole lines from the front as far as needed, or the oldest bytes
// when no line feed is left to drop.
void appendToHistory(MonitorState& state, const char* bytes, size_t count);

// The history becomes the notice "History cleared\n".
void clearHistory(MonitorState& state);

// Appends what the device has sent, reading again while reads bring bytes, up to
// kMaxReadPerFrame bytes; the number of bytes taken. Nothing happens while no port is
// connected or after a failed read. The loop also calls it between frames, whenever
// bytes arrive, so that the port is drained as they come.
uint32_t receiveStep(MonitorState& state);
