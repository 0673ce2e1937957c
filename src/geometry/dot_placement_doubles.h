// The dot placement's shortcut through doubles, which both forms take: the bounds within which it is
// exact, here, and the placement of one dot, in each form's own source.
#pragma once

#include <cmath>
#include <cstdint>

/// A dot's pixel: the low 16 bits of each rounded coordinate.
struct DotPixel {
    std::int16_t X, Y;
};

// Placing a dot in double. The dot's coordinate is the extended offset * unit + origin rounded to the
// nearest integer; the same two operations in double land within 2^-30 of that extended value when
// the start lies within 2^20 pixels of the origin, |offset| is under 2^20 and |unit| is at most 2:
// the product is then under 2^21 in magnitude and the sum under 2^22, where half an ulp of a double
// is at most 2^-33 and 2^-32, and the extended values are closer still. So when the double value
// lies within 0.5 - 2^-29 of an integer, the extended value lies within 0.5 of the same one and
// rounds to it, ties included: a coordinate that near a half is left to the extended arithmetic.
// Within those bounds no double operation here can overflow or be invalid, so none can trap.
inline constexpr double DoubleDotBound = 0x1p20;
inline constexpr double SureHalf = 0.5 - 0x1p-29;

/// Whether the dots of a segment, at offsets under `length` from (x0, y0) along (unitX, unitY), may be
/// placed in double: the start within 2^20 pixels of the origin, the length at most 2^20, each
/// component of the direction at most 2 in magnitude.
inline bool DoublesPlaceDots(double x0, double y0, double length, double unitX, double unitY) {
    return std::fabs(x0) <= DoubleDotBound && std::fabs(y0) <= DoubleDotBound && length <= DoubleDotBound &&
           std::fabs(unitX) <= 2.0 && std::fabs(unitY) <= 2.0;
}

/// The dot `offset` pixels along such a segment, worked out in double: true, with the pixel that the
/// extended offset * unit + start rounds to (nearest, ties to even); false, leaving `pixel` alone,
/// when a coordinate lies too near a half for the double value to tell.
bool DotPixelFromDoubles(double offset, double unitX, double unitY, double x0, double y0, DotPixel& pixel);
