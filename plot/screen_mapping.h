// Where x and y of the plot's data land on the screen, in the plot's rectangle. Plain code;
// no GUI.
#pragma once

#include "plot/decimate.h"
#include "plot/plot_view.h"
#include "plot/polyline_thinning.h"

namespace plot {

struct ScreenMapping {
    ScreenPoint from, to;  // the plot's rectangle: top left, bottom right
    XRange x;
    YRange y;
    float screenX(double value) const {
        return from.x + static_cast<float>((value - x.from) / x.span() * (to.x - from.x));
    }
    float screenY(double value) const {
        return to.y - static_cast<float>((value - y.from) / (y.to - y.from) * (to.y - from.y));
    }
    double dataX(float screen) const { return x.from + (screen - from.x) / (to.x - from.x) * x.span(); }
    int columns() const { return to.x - from.x >= 1 ? static_cast<int>(to.x - from.x) : 1; }
};

}  // namespace plot
