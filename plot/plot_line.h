// One received line read as the plotter of the common IDE reads it: values separated by
// blanks, tabs or commas; "label:value" (or "label: value") names a series, a bare number
// is series 1, 2, ... by its place among the line's values. Numbers as C prints them
// ("-1.5e-3", "+2", ".5"); "nan" and "inf" are skipped but keep their place. Every other
// token (words, units, "12abc") is ignored. Plain code; no GUI.
#pragma once

#include <string_view>
#include <vector>

namespace plot {

struct PlotField {
    std::string_view label;  // empty: a bare number, named by place
    int place = 0;           // 1-based among the line's values
    double value = 0;
};

// The line's values into fields (cleared first); a trailing CR or LF is no part of it.
void parsePlotLine(std::string_view line, std::vector<PlotField>& fields);

// A whole token as a finite or non-finite number; false when it is not one.
bool parseNumber(std::string_view token, double& value);

}  // namespace plot
