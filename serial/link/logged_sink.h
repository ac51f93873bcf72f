// The link's sink: every read to the log file first, outside the hand-over's lock (a
// slow disk holds up only the reader), then to the window's hand-over.
#pragma once

#include "serial/capture/link_log.h"
#include "serial/link/byte_sink.h"
#include "serial/link/link_handover.h"

class LoggedSink : public serial::ByteSink {
public:
    LoggedSink(LinkLog& log, LinkHandover& handover) : log_(log), handover_(handover) {}

    void give(std::string bytes, serial::ArrivalTime arrived) override;
    uint32_t msUntilDue() const override;
    void due() override;

private:
    LinkLog& log_;
    LinkHandover& handover_;
};
