// Dot placement with the portable arithmetic: SoftExtended where it decides a pixel, plain doubles
// wherever they provably give the same pixel, which is nearly every dot and much faster.
#include "geometry/dot_placement.h"
#include "geometry/dot_placement_segment.h"

#include <cmath>

/// Added to and taken from a double under 2^51 in magnitude, rounds it to an integer: the sum lies
/// in [2^52, 2^53), where a double holds integers only.
static constexpr double RoundingShift = 0x1.8p52;

/// One coordinate in double and the integer beside it: v is under 2^22 in magnitude, so r is an
/// integer within 1 of v, v - r is exact, and converting r is in range. `away` is v - r exactly,
/// whatever rounding produced r, so the check below does not trust the rounding mode either.
static inline double DotCoordinate(double offset, double unit, double origin, double& away) {
    const double v = offset * unit + origin;
    const double r = (v + RoundingShift) - RoundingShift;
    away = v - r;
    return r;
}

bool DotPixelFromDoubles(double offset, double unitX, double unitY, double x0, double y0, DotPixel& pixel) {
    double awayX, awayY;
    const double x = DotCoordinate(offset, unitX, x0, awayX);
    const double y = DotCoordinate(offset, unitY, y0, awayY);
    // One branch for both, almost never taken, where a branch on which side of its integer each
    // value lies would go either way at random.
    if ((std::fabs(awayX) > SureHalf) | (std::fabs(awayY) > SureHalf)) return false;
    pixel.X = Low16(static_cast<std::int32_t>(x));
    pixel.Y = Low16(static_cast<std::int32_t>(y));
    return true;
}

double PlotSegmentDots(double x0, double y0, double unitX, double unitY, double length, double offset, double spacing) {
    return PlaceSegmentDots(x0, y0, unitX, unitY, length, offset, spacing, [&](double at, DotPixel& pixel) {
        return DotPixelFromDoubles(at, unitX, unitY, x0, y0, pixel);
    });
}
