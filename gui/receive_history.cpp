/*
 * Keeps the newest received bytes as one zero-terminated text in a MonitorState. receiveStep reads
 * the link in a loop and hands each batch to appendToHistory, which splits it into runs at zero
 * bytes; appendRun adds a run after cutting from the front what bytesToDrop tells it to.
 * historyLength has to match the terminator's place after each change, since the next append
 * writes there.
 */
#include "gui/receive_history.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kClearedNotice[] = "History cleared\n";

// How many bytes to cut from the front so that `incoming` more bytes fit.
uint64_t bytesToDrop(const char* history, uint64_t length, uint64_t incoming) {
    // With 1000 bytes held and 100 coming, 77 must go; line feeds at 39 and 89 move the cut to 40,
    // then 90. appendRun passes fewer than 1023 bytes, so needed stays below length and the search
    // keeps within the text.
    if (length + incoming <= kHistoryMaxLength) return 0;
    const uint64_t needed = length + incoming - kHistoryMaxLength;
    uint64_t cut = 0;
    while (cut < needed) {
        const void* lineFeed = std::memchr(history + cut, '\n', length - cut);
        if (lineFeed == nullptr) return needed;  // no whole line left: the oldest bytes go
        cut = static_cast<uint64_t>(static_cast<const char*>(lineFeed) - history) + 1;
    }
    return cut;
}

// Appends bytes that hold no zero byte.
void appendRun(MonitorState& state, const char* run, uint64_t count) {
    if (count >= kHistoryMaxLength) {  // the run alone fills the history
        std::memcpy(state.historyText, run + (count - kHistoryMaxLength), kHistoryMaxLength);
        state.historyLength = kHistoryMaxLength;
        state.historyText[kHistoryMaxLength] = '\0';
        return;
    }
    const uint64_t cut = bytesToDrop(state.historyText, state.historyLength, count);
    // Source and target overlap, hence memmove. The terminator is not moved but written anew
    // below.
    std::memmove(state.historyText, state.historyText + cut, state.historyLength - cut);
    state.historyLength -= cut;
    std::memcpy(state.historyText + state.historyLength, run, count);
    state.historyLength += count;
    state.historyText[state.historyLength] = '\0';
}

}  // namespace

void appendToHistory(MonitorState& state, const char* bytes, size_t count) {
    ++state.historyRevision;
    const char* end = bytes + count;
    while (bytes < end) {
        const void* zero = std::memchr(bytes, '\0', static_cast<size_t>(end - bytes));
        const char* runEnd = zero != nullptr ? static_cast<const char*>(zero) : end;
        if (runEnd > bytes) appendRun(state, bytes, static_cast<uint64_t>(runEnd - bytes));
        bytes = runEnd + (zero != nullptr ? 1 : 0);
    }
}

void clearHistory(MonitorState& state) {
    std::memcpy(state.historyText, kClearedNotice, sizeof kClearedNotice);
    state.historyLength = sizeof kClearedNotice - 1;
    ++state.historyRevision;
}

uint32_t receiveStep(MonitorState& state) {
    uint32_t received = 0;
    while (received < kMaxReadPerFrame) {
        // The + 1 makes up for the byte held back from count below: with 6 bytes left to the
        // limit, capacity is at most 7 and count at most 6, so received never passes
        // kMaxReadPerFrame.
        const uint32_t capacity = std::min(kReadBufferCapacity, kMaxReadPerFrame - received + 1);
        // A read that finds nothing waiting leaves the count of the read before it.
        useSerial::linkState.bytesRead = 0;
        if (!state.monitorSerial.readData(state.readBuffer, capacity)) return received;
        if (!useSerial::linkState.connected) return received;
        const uint32_t count = std::min(useSerial::linkState.bytesRead, capacity - 1);
        if (count == 0) return received;
        appendToHistory(state, state.readBuffer, count);
        std::memset(state.readBuffer, 0, count + 1);
        received += count;
    }
    return received;
}
