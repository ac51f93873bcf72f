/*
 * Merges the series' rings into rows: a cursor walks each ring from its oldest kept sample, the
 * lowest sample number under the cursors is the next row, and the series standing on that number
 * give a value and step on. This rests on sample numbers growing within a ring. Sample times are
 * seconds after the first arrival, so a row's local time is worked out from the data's origin.
 */
#include "plot/plot_csv.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "serial/capture/local_time.h"

namespace plot {

namespace {

// A label in quotes when it holds one (a label holds no comma: that separates values).
void writeLabel(std::ostream& out, const std::string& label) {
    if (label.find('"') == std::string::npos) {
        out << label;
        return;
    }
    out << '"';
    // A quote inside the label is doubled, as CSV readers expect: a"b is written "a""b".
    for (const char c : label) out << (c == '"' ? "\"\"" : std::string(1, c));
    out << '"';
}

void writeTime(std::ostream& out, const PlotData& data, double seconds) {
    using namespace std::chrono;
    const system_clock::time_point origin{system_clock::duration(data.originTicks())};
    const auto at = time_point_cast<milliseconds>(origin + duration_cast<system_clock::duration>(duration<double>(seconds)));
    const auto wholeSeconds = time_point_cast<std::chrono::seconds>(at);
    std::tm local{};
    // The time stays empty when the conversion fails; the caller writes the commas, so the columns
    // still line up.
    if (!serial::toLocalTime(system_clock::to_time_t(wholeSeconds), local)) return;
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>((at - wholeSeconds).count()));
    out << text;
}

}  // namespace

uint64_t writePlotCsv(const PlotData& data, std::ostream& out) {
    out << "sample,time";
    std::vector<uint64_t> next;  // each series' next index
    for (size_t index = 0; index < data.seriesCount(); ++index) {
        out << ',';
        writeLabel(out, data.series(index).label);
        next.push_back(data.series(index).samples.first());
    }
    out << '\n';
    uint64_t rows = 0;
    char value[32];
    for (;;) {
        // The oldest sample number any series has left is the next row.
        const SampleRing* oldest = nullptr;
        uint64_t number = 0;
        for (size_t index = 0; index < next.size(); ++index) {
            const SampleRing& ring = data.series(index).samples;
            if (next[index] >= ring.end()) continue;
            if (oldest == nullptr || ring.sampleNumber(next[index]) < number) {
                oldest = &ring;
                number = ring.sampleNumber(next[index]);
            }
        }
        // Each turn moves at least the oldest series' cursor, so the loop ends here; with no
        // series it does so at once, with 0 rows.
        if (oldest == nullptr) return rows;
        out << number << ',';
        writeTime(out, data, oldest->time(oldest->lowerBoundNumber(static_cast<double>(number))));
        for (size_t index = 0; index < next.size(); ++index) {
            out << ',';
            const SampleRing& ring = data.series(index).samples;
            // With cursors on 7, 9 and 7 the row is 7: the second cell stays empty and its cursor
            // waits for row 9.
            if (next[index] >= ring.end() || ring.sampleNumber(next[index]) != number) continue;
            // The shortest text that reads back as the very double.
            const std::to_chars_result written = std::to_chars(value, value + sizeof value, ring.value(next[index]++));
            out.write(value, written.ptr - value);
        }
        out << '\n';
        ++rows;
    }
}

}  // namespace plot
