#include "settings/settings.h"

#include <tuple>
#include <utility>

namespace settings {

namespace {

// Every value but the rates by port, which are kept port by port; each line setting a
// value of its own, as the command line gives them one by one.
template <typename S>
auto plainFields(S& s) {
    return std::tie(s.port, s.baudRate, s.eolIndex, s.line.dataBits, s.line.parity, s.line.stopBits, s.line.flow,
                    s.timestamps, s.hexView, s.fullHistory, s.colours, s.dtr, s.rts, s.recalledLines, s.networkPorts);
}

// Each value the run left as it started with is the file's.
template <typename Kept, typename Given, size_t... I>
void keepEach(Kept kept, const Given& file, const Given& start, const Given& current, std::index_sequence<I...>) {
    ((std::get<I>(kept) = std::get<I>(current) == std::get<I>(start) ? std::get<I>(file) : std::get<I>(current)),
     ...);
}

}  // namespace

bool Settings::operator==(const Settings& other) const {
    return plainFields(*this) == plainFields(other) && portRates == other.portRates;
}

Settings keptSettings(const Settings& file, const Settings& start, const Settings& current) {
    Settings kept;
    using Fields = decltype(plainFields(kept));
    keepEach(plainFields(kept), plainFields(file), plainFields(start), plainFields(current),
             std::make_index_sequence<std::tuple_size_v<Fields>>());
    // Port by port: a rate the run set for a port and left is the file's.
    kept.portRates = file.portRates;
    for (const auto& [port, rate] : current.portRates) {
        const auto started = start.portRates.find(port);
        if (started == start.portRates.end() || started->second != rate) kept.portRates[port] = rate;
    }
    return kept;
}

}  // namespace settings
