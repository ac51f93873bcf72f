// The receive history: what the device has sent, as one text of at most 1023 bytes
// that always ends with the newest byte received.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/window/monitor_state.h"

constexpr uint64_t kHistoryMaxLength = kTextCapacity - 1;

// Appends received bytes, leaving out zero bytes (they would end the text). Room is
// made by dropping whole lines from the front as far as needed, or the oldest bytes
// when no line feed is left to drop.
void appendToHistory(MonitorState& state, const char* bytes, size_t count);

// The history becomes the notice "History cleared\n", which has no arrival time, and
// the history store is emptied with it.
void clearHistory(MonitorState& state);

// Appends what the link's reader has received since the last call to the history store
// (with a marker line for each connect, unplug, reconnect and disconnect, in its place)
// and to the history text; the number of bytes taken. The loop calls it
// before every frame and whenever the reader wakes it, also while the window is
// iconified.
size_t receiveStep(MonitorState& state);
// What the receive step does with one chunk: into the store, and into the history text.
void receiveChunk(MonitorState& state, const ReceivedChunk& chunk);
