// What the full-history view reads of the history store, in the view's own terms: lines
// numbered absolutely, each received, a marker or sent, with its arrival time, and the
// received bytes by offset for the hex dump. The window's adapter implements it over the
// store; tests over a table.
#pragma once

#include <cstdint>
#include <string>

#include "serial/arrival_time.h"

enum class LineKind { Received, Marker, Sent };

class HistoryLines {
public:
    virtual ~HistoryLines() = default;
    // The lines kept are [firstLine, endLine).
    virtual uint64_t firstLine() const = 0;
    virtual uint64_t endLine() const = 0;
    virtual LineKind kind(uint64_t line) const = 0;
    // The line's bytes as received, its line break left out.
    virtual std::string bytes(uint64_t line) const = 0;
    virtual uint64_t length(uint64_t line) const = 0;
    // Whether the line has its line break yet (the newest may still be growing).
    virtual bool ended(uint64_t line) const = 0;
    virtual serial::ArrivalTime arrival(uint64_t line) const = 0;
    // Received bytes kept, by offset since the connect or "Clear": [firstOffset, endOffset).
    virtual uint64_t firstOffset() const = 0;
    virtual uint64_t endOffset() const = 0;
    virtual std::string receivedBytes(uint64_t offset, uint64_t count) const = 0;
    // Changes with every change, so that a view knows when to look again.
    virtual uint64_t revision() const = 0;
    // The line the received byte at offset belongs to; offset lies in the kept bytes.
    virtual uint64_t lineOfOffset(uint64_t offset) const = 0;
};

// A line as the view shows it: a received or sent line's text with each byte that is not
// part of well-formed UTF-8 as '?', NUL and a CR before the line break left out; a
// marker's text between "── " and " ──".
std::string shownLineText(const HistoryLines& lines, uint64_t line);
