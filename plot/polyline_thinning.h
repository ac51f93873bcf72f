// A polyline on the screen with the points dropped that lie within a tolerance of the
// line drawn without them (sleeve fitting, one pass), so that a smooth or straight run
// of samples costs the renderer a few long segments instead of one a pixel. Points go
// left to right, as the decimated samples do. Plain code; no GUI.
#pragma once

#include <vector>

namespace plot {

struct ScreenPoint {
    float x = 0;
    float y = 0;
};

// Thins points in place; the first and the last are kept.
void thinPolyline(std::vector<ScreenPoint>& points, float tolerance);

}  // namespace plot
