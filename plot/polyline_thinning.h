// A polyline on the screen with the points dropped that lie within a tolerance of the
// line drawn without them (sleeve fitting, one pass), so that a smooth or straight run
// of samples costs the renderer a few long segments instead of one a pixel. Points go
// left to right, as the decimated samples do. Plain code; no GUI.
#pragma once

#include <cstddef>
#include <vector>

namespace plot {

struct ScreenPoint {
    float x = 0;
    float y = 0;
};

// Thins points in place; the first and the last are kept.
void thinPolyline(std::vector<ScreenPoint>& points, float tolerance);

// The same thinning of points given one at a time, so that points that come later
// (new samples) cost only themselves.
class PolylineThinner {
public:
    explicit PolylineThinner(float tolerance = 0) : tolerance_(tolerance) {}
    void add(ScreenPoint point);
    // Drops the points that only lead up to the one before x: the line still reaches x.
    void dropBefore(float x);
    // What thinPolyline gives for the points added (less those dropped), each moved by dx.
    void polyline(float dx, std::vector<ScreenPoint>& out) const;

    struct Sleeve {
        ScreenPoint anchor;
        float low;
        float high;
    };

private:
    float tolerance_;
    std::vector<ScreenPoint> kept_;  // the last is the sleeve's anchor
    Sleeve sleeve_{};
    ScreenPoint last_;  // the last point added
    size_t added_ = 0;
};

}  // namespace plot
