// What the send row shows of a send under way: a progress bar in place of the input
// field, with bytes sent of the total and the rate, while a file is sent or while sends
// have waited on the port a moment; Escape stops it.
#pragma once

#include <string>

#include "gui/window/monitor_state.h"

// A send that the port takes at once (a typed line) never shows the bar.
constexpr uint64_t kSendBarDelayMs = 300;

bool sendBarShown(const SendProgress& progress);
// "firmware.bin: 524288 of 1048576 bytes, 190.3 KB/s", or for lines "Sending: 1200 of
// 24000 bytes, ..."; the rate once some time has passed.
std::string sendProgressText(const SendProgress& progress);
// Sent of the total, 0 to 1.
float sendFraction(const SendProgress& progress);
// The bar's tooltip.
constexpr const char* kSendBarTooltip = "Escape stops the send";
// Escape while a send is under way stops it (the link tells what was not sent).
void noteSendEscape(MonitorState& state, bool escapePressed);
