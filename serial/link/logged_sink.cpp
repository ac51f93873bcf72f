/*
 * Logs each read before its bytes are moved into the hand-over, and waits for whichever of the two
 * is due sooner.
 */
#include "serial/link/logged_sink.h"

#include <algorithm>

void LoggedSink::give(std::string bytes, serial::ArrivalTime arrived) {
    log_.write(bytes.data(), bytes.size(), arrived);
    handover_.give(std::move(bytes), arrived);
}

uint32_t LoggedSink::msUntilDue() const { return std::min(handover_.msUntilDue(), log_.msUntilFlush()); }

void LoggedSink::due() {
    handover_.due();
    log_.flushIfDue();
}
