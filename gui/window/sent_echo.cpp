/*
 * Turns what was handed to the link into one line of text and appends it to the history store when
 * showSent is on. The text is built apart from the state, so toggling the switch leaves lines
 * already stored as they are.
 */
#include "gui/window/sent_echo.h"

#include <system_error>

#include "gui/views/shown_line.h"
#include "gui/views/view_position.h"

std::string sentLineText(std::string_view bytes) {
    return kSentPrefix + shownBytes(lineWithoutBreak(bytes));
}

std::string sentFileText(const std::string& fileName, bool sizeKnown, uint64_t size) {
    std::string text = std::string(kSentPrefix) + "file " + fileName;
    if (sizeKnown) text += " (" + groupedNumber(size) + (size == 1 ? " byte)" : " bytes)");
    return text;
}

void echoSent(MonitorState& state, std::string_view bytes, history::Time at) {
    if (state.showSent) state.historyStore.appendSent(sentLineText(bytes), at);
}

void echoSentFile(MonitorState& state, const std::filesystem::path& path, history::Time at) {
    if (!state.showSent) return;
    std::error_code error;
    // Given an error_code, file_size reports a failure there rather than by an exception, and the
    // echo goes without a size.
    const uintmax_t size = std::filesystem::file_size(path, error);
    state.historyStore.appendSent(sentFileText(path.filename().u8string(), !error, error ? 0 : size), at);
}

void toggleShowSent(MonitorState& state) { state.showSent = !state.showSent; }
