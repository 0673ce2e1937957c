// Dot placement with the portable arithmetic: SoftExtended where it decides a pixel, plain doubles
// wherever they provably give the same pixel, which is nearly every dot and much faster.
#include "geometry/dot_placement.h"
#include "geometry/dot_placement_doubles.h"

#include "geometry/reflection_math.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cmath>

/// Smallest offset from which offset + spacing fits the 64-bit significand exactly, pixels.
static constexpr double ExactSumOffset = 0x1p-7;

/// offset + spacing, formed at the 64-bit significand and rounded to a double when stored. When the
/// exact sum fits in 64 bits the extended sum is exact and the store is its one rounding, which is
/// what a plain double addition gives. With a spacing of 8 that holds for 0 and for every offset from
/// 2^-7 up (the exact sum then spans at most 63 bits); only a smaller offset, never more than the first
/// of a segment, takes the extended sum, whose two roundings can differ from one (2^-50 + 2^-64 plus 8
/// gives 8, where a double sum gives 8 + 2^-49).
static inline double NextDotOffset(double offset, double spacing) {
    if (offset == 0.0 || offset >= ExactSumOffset) return offset + spacing;
    return static_cast<double>(static_cast<Extended>(offset) + spacing);
}

// Placing a dot in double. The dot's coordinate is the extended offset * unit + origin rounded to the
// nearest integer; the same two operations in double land within 2^-30 of that extended value when
// the start lies within 2^20 pixels of the origin, |offset| is under 2^20 and |unit| is at most 2:
// the product is then under 2^21 in magnitude and the sum under 2^22, where half an ulp of a double
// is at most 2^-33 and 2^-32, and the extended values are closer still. So when the double value
// lies within 0.5 - 2^-29 of an integer, the extended value lies within 0.5 of the same one and
// rounds to it, ties included: a coordinate that near a half is left to the extended arithmetic.
// Within those bounds no double operation here can overflow or be invalid, so none can trap.
static constexpr double DoubleDotBound = 0x1p20;
static constexpr double SureHalf = 0.5 - 0x1p-29;
/// Added to and taken from a double under 2^51 in magnitude, rounds it to an integer: the sum lies
/// in [2^52, 2^53), where a double holds integers only.
static constexpr double RoundingShift = 0x1.8p52;

bool DoublesPlaceDots(double x0, double y0, double length, double unitX, double unitY) {
    return std::fabs(x0) <= DoubleDotBound && std::fabs(y0) <= DoubleDotBound && length <= DoubleDotBound &&
           std::fabs(unitX) <= 2.0 && std::fabs(unitY) <= 2.0;
}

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

static inline DotPixel DotPixelExtended(double offset, double unitX, double unitY, double x0, double y0) {
    return {Low16(RoundToInteger(OffsetAlong(offset, unitX, x0))),
            Low16(RoundToInteger(OffsetAlong(offset, unitY, y0)))};
}

double PlotSegmentDots(double x0, double y0, double unitX, double unitY, double length, double offset, double spacing) {
    // One dot at a time, each plotted as soon as it is placed: the next dot's arithmetic then runs
    // while the drawing lock of this one is taken and released.
    const bool doubles = DoublesPlaceDots(x0, y0, length, unitX, unitY);
    const auto plotDot = [&](double at) {
        DotPixel pixel;
        if (!(doubles && DotPixelFromDoubles(at, unitX, unitY, x0, y0, pixel)))
            pixel = DotPixelExtended(at, unitX, unitY, x0, y0);
        PlotPixel(pixel.X, pixel.Y, DotColour);
    };
    if (offset < length) {
        plotDot(offset);
        // Every later offset is at least the spacing, so each sum is the plain double one.
        for (offset = NextDotOffset(offset, spacing); offset < length; offset = offset + spacing) plotDot(offset);
    }
    return offset;
}
