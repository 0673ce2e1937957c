// The dot placement's shortcut through doubles, which both forms take, exported for its tests only.
#pragma once

#include <cstdint>

/// A dot's pixel: the low 16 bits of each rounded coordinate.
struct DotPixel {
    std::int16_t X, Y;
};
/// Whether the dots of a segment, at offsets under `length` from (x0, y0) along (unitX, unitY), may be
/// placed in double: the start within 2^20 pixels of the origin, the length at most 2^20, each
/// component of the direction at most 2 in magnitude.
bool DoublesPlaceDots(double x0, double y0, double length, double unitX, double unitY);
/// The dot `offset` pixels along such a segment, worked out in double: true, with the pixel that the
/// extended offset * unit + start rounds to (nearest, ties to even); false, leaving `pixel` alone,
/// when a coordinate lies too near a half for the double value to tell.
bool DotPixelFromDoubles(double offset, double unitX, double unitY, double x0, double y0, DotPixel& pixel);
