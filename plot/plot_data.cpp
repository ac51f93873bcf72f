#include "plot/plot_data.h"

#include <chrono>

namespace plot {

std::string seriesName(const PlotField& field) {
    return field.label.empty() ? std::to_string(field.place) : std::string(field.label);
}

std::optional<size_t> PlotData::seriesFor(const PlotField& field) {
    const std::string name = seriesName(field);
    for (size_t index = 0; index < series_.size(); ++index) {
        if (series_[index]->label == name) return index;
    }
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
    for (const PlotField& field : fields_) {
        const std::optional<size_t> index = seriesFor(field);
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
