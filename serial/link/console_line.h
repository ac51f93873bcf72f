// Console lines written whole. The window's thread and the link's reader both write
// lines; each goes out as one write with its flush, under one lock, so that two lines
// never interleave.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

void writeConsoleLine(std::ostream& stream, const std::string& line);

// The parts one after another, then a line end, as one line on stream.
template <typename... Parts>
void consoleLine(std::ostream& stream, const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    line << '\n';
    writeConsoleLine(stream, line.str());
}
