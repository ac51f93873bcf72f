// The line parser as a table: what each line gives as (series, value).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plot/plot_data.h"
#include "plot/plot_line.h"

namespace {

using Values = std::vector<std::pair<std::string, double>>;

Values parsed(const std::string& line) {
    std::vector<plot::PlotField> fields;
    plot::parsePlotLine(line, fields);
    Values values;
    for (const plot::PlotField& field : fields) values.emplace_back(plot::seriesName(field), field.value);
    return values;
}

TEST(PlotLine, ReadsLinesAsTheCommonPlotterDoes) {
    const std::vector<std::pair<std::string, Values>> cases = {
        {"temp:21.5,humidity:40\r\n", {{"temp", 21.5}, {"humidity", 40}}},
        {"1 2\t3,4\n", {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}}},
        {"  , ,10,,\t 20  ", {{"1", 10}, {"2", 20}}},
        {"-1.5e-3 +2 .5 1E3 7.", {{"1", -1.5e-3}, {"2", 2}, {"3", 0.5}, {"4", 1000}, {"5", 7}}},
        {"a: 5 b:6", {{"a", 5}, {"b", 6}}},
        {"x:1 7", {{"x", 1}, {"2", 7}}},                               // a bare number after a label
        {"Temp 21.5 C", {{"1", 21.5}}},                                // words and units ignored
        {"nan 3 inf -inf -nan 4", {{"2", 3}, {"6", 4}}},               // skipped, keeping their place
        {"t:nan t2:9", {{"t2", 9}}},
        {"12abc 0x1A 1,5 --3 ++4 e5 1e", {{"1", 1}, {"2", 5}}},        // not whole numbers
        {"hello world\n", {}},
        {"", {}},
        {"bus:voltage:3.3", {{"bus:voltage", 3.3}}},                   // the last colon ends the label
        {"label: word 5", {{"1", 5}}},                                 // "label:" names the next token only
        {"1e400 1e-400 2", {{"1", 2}}},                                // beyond a double: no number
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(parsed(line), expected) << line;
}

TEST(PlotLine, AGarbledLineOfControlBytesAndInvalidUtf8GivesOnlyItsNumbers) {
    EXPECT_EQ(parsed(std::string("\x01\xff\xfe 3 \0 4", 9)), (Values{{"1", 3}, {"2", 4}}));
}

}  // namespace
