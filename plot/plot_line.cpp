/*
 * Splits a line into tokens and turns those that hold a number into fields, with the label taken
 * from the same token or the one before. Labels are views into the line, so the fields are good
 * only as long as its text is.
 */
#include "plot/plot_line.h"

#include <charconv>
#include <cmath>

namespace plot {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// The next token at or after at; empty at the end.
std::string_view nextToken(std::string_view line, size_t& at) {
    while (at < line.size() && isSeparator(line[at])) ++at;
    const size_t from = at;
    while (at < line.size() && !isSeparator(line[at])) ++at;
    return line.substr(from, at - from);
}

}  // namespace

bool parseNumber(std::string_view token, double& value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token.front() == '+') return false;
    // from_chars takes no locale: a decimal point is always '.'.
    const char* end = token.data() + token.size();
    const std::from_chars_result read = std::from_chars(token.data(), end, value);
    // 1e999 fails by its error code, 12abc because reading stops before the token's end.
    return read.ec == std::errc() && read.ptr == end;
}

void parsePlotLine(std::string_view line, std::vector<PlotField>& fields) {
    fields.clear();
    int place = 0;
    std::string_view pendingLabel;  // "label:" with its value in the next token
    size_t at = 0;
    for (std::string_view token = nextToken(line, at); !token.empty(); token = nextToken(line, at)) {
        std::string_view label = pendingLabel;
        // A label waits for one token only: in "temp: abc 5" the 5 is a bare number.
        pendingLabel = {};
        // The last colon splits: "a:b:5" is 5 under the label "a:b".
        const size_t colon = token.rfind(':');
        if (colon != std::string_view::npos) {
            label = token.substr(0, colon);
            token = token.substr(colon + 1);
            if (token.empty()) {
                pendingLabel = label;
                continue;
            }
        }
        double value = 0;
        if (!parseNumber(token, value)) continue;
        // Labelled values count too: in "a:1 2" the 2 has place 2.
        ++place;
        if (std::isfinite(value)) fields.push_back(PlotField{label, place, value});
    }
}

}  // namespace plot
