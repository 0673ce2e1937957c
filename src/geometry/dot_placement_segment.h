// The walk along one segment's dots that both forms of the dot placement share. Each form includes
// this in its one source and hands PlaceSegmentDots its own shortcut through doubles.
#pragma once

#include "geometry/dot_placement_doubles.h"
#include "geometry/reflection_math.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

/// Smallest offset from which offset + spacing fits the 64-bit significand exactly, pixels.
inline constexpr double ExactSumOffset = 0x1p-7;

/// offset + spacing, formed at the 64-bit significand and rounded to a double when stored. When the
/// exact sum fits in 64 bits the extended sum is exact and the store is its one rounding, which is
/// what a plain double addition gives. With a spacing of 8 that holds for 0 and for every offset from
/// 2^-7 up (the exact sum then spans at most 63 bits); only a smaller offset, never more than the first
/// of a segment, takes the extended sum, whose two roundings can differ from one (2^-50 + 2^-64 plus 8
/// gives 8, where a double sum gives 8 + 2^-49).
inline double NextDotOffset(double offset, double spacing) {
    if (offset == 0.0 || offset >= ExactSumOffset) return offset + spacing;
    return static_cast<double>(static_cast<Extended>(offset) + spacing);
}

inline DotPixel DotPixelExtended(double offset, double unitX, double unitY, double x0, double y0) {
    return {Low16(RoundToInteger(OffsetAlong(offset, unitX, x0))),
            Low16(RoundToInteger(OffsetAlong(offset, unitY, y0)))};
}

/// PlotSegmentDots with the form's shortcut: `fromDoubles(offset, pixel)` places a dot in double or
/// declines, as DotPixelFromDoubles does.
template <typename FromDoubles>
inline double PlaceSegmentDots(double x0, double y0, double unitX, double unitY, double length, double offset,
                               double spacing, FromDoubles fromDoubles) {
    // One dot at a time, each plotted as soon as it is placed: the next dot's arithmetic then runs
    // while the drawing lock of this one is taken and released.
    const bool doubles = DoublesPlaceDots(x0, y0, length, unitX, unitY);
    const auto plotDot = [&](double at) {
        DotPixel pixel;
        if (!(doubles && fromDoubles(at, pixel))) pixel = DotPixelExtended(at, unitX, unitY, x0, y0);
        PlotPixel(pixel.X, pixel.Y, DotColour);
    };
    if (offset < length) {
        plotDot(offset);
        // Every later offset is at least the spacing, so each sum is the plain double one.
        for (offset = NextDotOffset(offset, spacing); offset < length; offset = offset + spacing) plotDot(offset);
    }
    return offset;
}
