#include "plot/plot_data.h"

#include <charconv>
#include <chrono>
#include <string_view>

namespace plot {

std::string seriesName(const PlotField& field) {
    return field.label.empty() ? std::to_string(field.place) : std::string(field.label);
}

namespace {

bool names(const PlotField& field, const std::string& label) {
    if (!field.label.empty()) return label == field.label;
    // A place's name is its digits, without a string made for each value.
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, field.place);
    return label == std::string_view(digits, static_cast<size_t>(written.ptr - digits));
}

}  // namespace

std::optional<size_t> PlotData::seriesFor(const PlotField& field, size_t likely) {
    // A device prints its series in one order: the field's place in the line is
    // nearly always its series', and the search starts there.
    for (size_t step = 0; step < series_.size(); ++step) {
        const size_t index = (likely + step) % series_.size();
        if (names(field, series_[index]->label)) return index;
    }
    const std::string name = seriesName(field);
    if (series_.size() < kMaxSeries) {
        series_.push_back(std::make_unique<Series>(Series{name, SampleRing(kept_)}));
        return series_.size() - 1;
    }
    if (!overflowTold_) {
        overflowTold_ = true;
        overflow_ = name;
    }
    return std::nullopt;
}

std::optional<std::string> PlotData::addLine(std::string_view line, int64_t time) {
    parsePlotLine(line, fields_);
    if (samples_ == 0) originTicks_ = time;
    using Ticks = std::chrono::system_clock::duration;
    const double seconds = std::chrono::duration<double>(Ticks(time - originTicks_)).count();
    bool sampled = false;
    for (size_t at = 0; at < fields_.size(); ++at) {
        const PlotField& field = fields_[at];
        const std::optional<size_t> index = seriesFor(field, at);
        if (!index) continue;
        SampleRing& ring = series_[*index]->samples;
        // A label twice in one line: its first value is the sample's.
        if (!ring.empty() && ring.sampleNumber(ring.end() - 1) == samples_) continue;
        ring.push(samples_, seconds, field.value);
        sampled = true;
    }
    if (sampled) {
        ++samples_;
        newestTime_ = seconds;
        ++revision_;
    }
    std::optional<std::string> told;
    told.swap(overflow_);
    return told;
}

void PlotData::clear() {
    series_.clear();
    samples_ = 0;
    newestTime_ = 0;
    originTicks_ = 0;
    overflowTold_ = false;
    overflow_.reset();
    ++revision_;
    ++clears_;
}

}  // namespace plot
