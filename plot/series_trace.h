// A series' polyline on the screen, decimated and thinned, kept from one frame to the next:
// while the view only moves on to newer samples at the same scale (following the newest,
// samples drawn as they are), the new samples alone are thinned onto the last frame's line
// and the line is moved by what the view moved. Anything else draws it anew. Plain code;
// no GUI.
#pragma once

#include <cstdint>
#include <vector>

#include "plot/decimate.h"
#include "plot/polyline_thinning.h"
#include "plot/sample_ring.h"
#include "plot/screen_mapping.h"

namespace plot {

class SeriesTrace {
public:
    // The series' polyline for map, thinned to tolerance (pixels), into out. `clears`
    // counts the clears of the data the ring is in: a new count is new samples.
    void trace(const SampleRing& ring, uint64_t clears, XAxis axis, const ScreenMapping& map, float tolerance,
               std::vector<ScreenPoint>& out);

private:
    struct Scale {
        uint64_t clears = 0;
        double span = 0;
        double yFrom = 0;
        double yTo = 0;
        ScreenPoint from, to;
        float tolerance = 0;
        bool operator==(const Scale& other) const;
    };
    bool keeps(const SampleRing& ring, const Scale& scale, uint64_t first, uint64_t end) const;
    float localX(const SampleRing& ring, uint64_t index, const ScreenMapping& map) const;

    bool kept_ = false;
    Scale scale_;
    double origin_ = 0;  // the sample number at local x 0
    uint64_t first_ = 0;  // the ring's index of the first sample thinned
    uint64_t next_ = 0;  // of the next to thin
    PolylineThinner thinner_;
    std::vector<PlotPoint> points_;  // the decimation where drawn anew, kept for its storage
};

}  // namespace plot
