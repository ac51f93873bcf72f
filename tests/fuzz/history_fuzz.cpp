// Any bytes, received in reads of 0 to 255 bytes with "Clear" presses among them: the
// history stays a zero-terminated text of at most 1023 bytes that is the newest part
// of what was received, zero bytes left out, cut at a line start or, when no line
// feed is left, at the oldest byte, and never further than needed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/window/receive_history.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::string withoutZeros(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) text.push_back(static_cast<char>(bytes[i]));
    }
    return text;
}

// The history after an append must be the end of before + received, cut where the rules allow.
void checkAppend(const std::string& before, const std::string& received, const MonitorState& state) {
    const std::string history(state.historyText);
    require(state.historyLength == history.size());
    require(history.size() <= kHistoryMaxLength);
    const std::string whole = before + received;
    require(history.size() <= whole.size());
    const size_t cut = whole.size() - history.size();
    require(whole.compare(cut, std::string::npos, history) == 0);
    const size_t needed = whole.size() > kHistoryMaxLength ? whole.size() - kHistoryMaxLength : 0;
    if (cut == needed) return;
    // Past what was needed only to reach the next line start.
    require(cut > needed && whole[cut - 1] == '\n');
    require(whole.find('\n', needed == 0 ? 0 : needed - 1) == cut - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The history needs no port: a link that is never connected.
    static useSerial link(serial::systemPlatform());
    MonitorState state(link);
    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        if (control < 16) {
            clearHistory(state);
            require(std::strcmp(state.historyText, "History cleared\n") == 0 && state.historyLength == 16);
            continue;
        }
        const size_t count = std::min<size_t>((control - 16u) * 255u / 239u, size - at);
        const std::string before(state.historyText);
        appendToHistory(state, reinterpret_cast<const char*>(data + at), count);
        checkAppend(before, withoutZeros(data + at, count), state);
        at += count;
    }
    return 0;
}
