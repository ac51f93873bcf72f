/*
 * Decides when a send's progress is shown, words it as text and as a fraction, and lets Escape
 * stop a running send.
 */
#include "gui/window/send_progress.h"

#include <cstdio>
#include <filesystem>

bool sendBarShown(const SendProgress& progress) {
    // A file's bar shows at once; other sends show one only after the delay.
    return progress.busy && (!progress.file.empty() || progress.elapsedMs >= kSendBarDelayMs);
}

std::string sendProgressText(const SendProgress& progress) {
    const std::string what =
        progress.file.empty() ? std::string("Sending") : std::filesystem::u8path(progress.file).filename().u8string();
    std::string text = what + ": " + std::to_string(progress.sent) + " of " + std::to_string(progress.total) + " bytes";
    if (progress.elapsedMs > 0) {
        char rate[32];
        // Bytes per millisecond equal thousands of bytes per second: 5000 bytes in 2000 ms give
        // 2.5 KB/s.
        std::snprintf(rate, sizeof rate, ", %.1f KB/s", static_cast<double>(progress.sent) / progress.elapsedMs);
        text += rate;
    }
    return text;
}

float sendFraction(const SendProgress& progress) {
    // An empty send gives 0 instead of dividing by zero.
    if (progress.total == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(progress.sent) / static_cast<double>(progress.total));
}

void noteSendEscape(MonitorState& state, bool escapePressed) {
    if (escapePressed && state.monitorSerial.sendProgress().busy) state.monitorSerial.stopSending();
}
