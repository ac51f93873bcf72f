/*
 * Moves what the link received into the two histories: the store, which gets the bytes as they
 * came along with markers for link events, and the short text in the state, which drops its oldest
 * lines to stay within kHistoryMaxLength. receiveStep drives it, one chunk after another, and
 * feeds the plot from the store at the end. Text, length, revision and historyTimes describe the
 * same content and have to change together.
 */
#include "gui/window/receive_history.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "history/markers.h"

namespace {

constexpr char kClearedNotice[] = "History cleared\n";
constexpr size_t kReceivePiece = 4095;

// How many bytes to cut from the front so that `incoming` more bytes fit.
uint64_t bytesToDrop(const char* history, uint64_t length, uint64_t incoming) {
    if (length + incoming <= kHistoryMaxLength) return 0;
    // Cuts after whole lines until enough is gone: if 5 bytes are needed and line feeds stand at
    // offsets 3 and 8, cut becomes 4, then 9.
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
    // Only the newest bytes are kept. Below this point count is under the limit, so the cut never
    // exceeds the length held.
    if (count >= kHistoryMaxLength) {  // the run alone fills the history
        std::memcpy(state.historyText, run + (count - kHistoryMaxLength), kHistoryMaxLength);
        state.historyLength = kHistoryMaxLength;
        state.historyText[kHistoryMaxLength] = '\0';
        return;
    }
    const uint64_t cut = bytesToDrop(state.historyText, state.historyLength, count);
    // The ranges overlap, which memcpy does not allow.
    std::memmove(state.historyText, state.historyText + cut, state.historyLength - cut);
    state.historyLength -= cut;
    std::memcpy(state.historyText + state.historyLength, run, count);
    state.historyLength += count;
    state.historyText[state.historyLength] = '\0';
}

}  // namespace

void appendToHistory(MonitorState& state, const char* bytes, size_t count) {
    // Counted once a call, even if no byte ends up in the text.
    ++state.historyRevision;
    const char* end = bytes + count;
    while (bytes < end) {
        // The text is a C string, and a zero byte inside would end it early. "ab", zero, "cd" is
        // appended as the two runs "ab" and "cd".
        const void* zero = std::memchr(bytes, '\0', static_cast<size_t>(end - bytes));
        const char* runEnd = zero != nullptr ? static_cast<const char*>(zero) : end;
        if (runEnd > bytes) appendRun(state, bytes, static_cast<uint64_t>(runEnd - bytes));
        bytes = runEnd + (zero != nullptr ? 1 : 0);
    }
}

void clearHistory(MonitorState& state) {
    state.historyStore.clear();
    // sizeof counts the terminator, so it is copied too; the length is one less, 16. historyTimes
    // restarts behind the notice, which is not in the store.
    std::memcpy(state.historyText, kClearedNotice, sizeof kClearedNotice);
    state.historyLength = sizeof kClearedNotice - 1;
    state.historyTimes.restart(state.historyLength);
    ++state.historyRevision;
}

namespace {

// A marker line in the store for what the link did.
void markLinkEvent(MonitorState& state, const LinkEventNote& note) {
    history::MarkerKind kind = history::MarkerKind::Connected;
    switch (note.event) {
    case LinkEvent::Connected: kind = history::MarkerKind::Connected; break;
    case LinkEvent::Unplugged: kind = history::MarkerKind::Unplugged; break;
    case LinkEvent::Reconnected: kind = history::MarkerKind::Reconnected; break;
    case LinkEvent::Disconnected: kind = history::MarkerKind::Disconnected; break;
    }
    state.historyStore.appendMarker(kind, history::markerText(kind, note.portName, note.baudRate), note.at);
}

}  // namespace

void receiveChunk(MonitorState& state, const ReceivedChunk& chunk) {
    state.historyStore.appendReceived(chunk.bytes, chunk.arrived);
    // In pieces as one read of the tty layer hands them over, so that the history
    // drops lines as it did when the window read the port itself.
    for (size_t at = 0; at < chunk.bytes.size(); at += kReceivePiece) {
        const size_t count = std::min(kReceivePiece, chunk.bytes.size() - at);
        appendToHistory(state, chunk.bytes.data() + at, count);
    }
    // The text left the zero bytes out, so they are not counted here either: 5 bytes with one zero
    // are noted as 4.
    const auto zeros = static_cast<uint64_t>(std::count(chunk.bytes.begin(), chunk.bytes.end(), '\0'));
    state.historyTimes.note(chunk.bytes.size() - zeros);
}

size_t receiveStep(MonitorState& state) {
    state.monitorSerial.takeReceived(state.received);
    auto event = state.received.events.begin();
    // The iterator goes on where the last call stopped, so the events must be in order of
    // beforeChunk. One with beforeChunk 1 is marked between chunks 0 and 1.
    const auto markEventsBefore = [&](size_t chunk) {
        for (; event != state.received.events.end() && event->beforeChunk <= chunk; ++event) {
            markLinkEvent(state, *event);
        }
    };
    for (size_t index = 0; index < state.received.chunks.size(); ++index) {
        markEventsBefore(index);
        receiveChunk(state, state.received.chunks[index]);
    }
    // Marks the events after the last chunk, and all of them when no bytes came.
    markEventsBefore(state.received.chunks.size());
    feedPlotPanel(state.plot, state.historyStore, std::cout);
    return state.received.size();
}
