// Dot placement on x86 with the x87 unit: the extended arithmetic where it decides a pixel, SSE2
// doubles wherever they provably give the same pixel, which is nearly every dot and much faster.
#include "geometry/dot_placement.h"
#include "geometry/dot_placement_doubles.h"

#include "geometry/reflection_math.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cmath>

#include <emmintrin.h>

/// Smallest offset from which offset + spacing fits the 64-bit significand exactly, pixels.
static constexpr double ExactSumOffset = 0x1p-7;

/// offset + spacing, formed at the 64-bit significand and rounded to a double when stored. When the
/// exact sum fits in 64 bits the extended sum is exact and the store is its one rounding, which is
/// what a plain double addition gives, without going through memory. With a spacing of 8 that holds
/// for 0 and for every offset from 2^-7 up (the exact sum then spans at most 63 bits); only a smaller
/// offset, never more than the first of a segment, takes the extended sum, whose two roundings can
/// differ from one (2^-50 + 2^-64 plus 8 gives 8, where a double sum gives 8 + 2^-49).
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

bool DoublesPlaceDots(double x0, double y0, double length, double unitX, double unitY) {
    return std::fabs(x0) <= DoubleDotBound && std::fabs(y0) <= DoubleDotBound && length <= DoubleDotBound &&
           std::fabs(unitX) <= 2.0 && std::fabs(unitY) <= 2.0;
}

/// Both coordinates at once, x in the low lane. The check does not trust the conversion's rounding
/// mode: an integer more than 0.5 - 2^-29 away, whatever produced it, sends the dot to the extended
/// arithmetic.
static inline bool DotPixelFromDoubles(double offset, __m128d unit, __m128d origin, DotPixel& pixel) {
    const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(offset), unit), origin);
    const __m128i n = _mm_cvtpd_epi32(v);
    const __m128d away = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(v, _mm_cvtepi32_pd(n)));
    if (_mm_movemask_pd(_mm_cmpgt_pd(away, _mm_set1_pd(SureHalf))) != 0) return false;
    pixel.X = static_cast<std::int16_t>(_mm_extract_epi16(n, 0));
    pixel.Y = static_cast<std::int16_t>(_mm_extract_epi16(n, 2));
    return true;
}

bool DotPixelFromDoubles(double offset, double unitX, double unitY, double x0, double y0, DotPixel& pixel) {
    return DotPixelFromDoubles(offset, _mm_set_pd(unitY, unitX), _mm_set_pd(y0, x0), pixel);
}

static inline DotPixel DotPixelExtended(double offset, const double& unitX, const double& unitY, const double& x0,
                                        const double& y0) {
    return {Low16(RoundToInteger(OffsetAlong(offset, unitX, x0))),
            Low16(RoundToInteger(OffsetAlong(offset, unitY, y0)))};
}

double PlotSegmentDots(double x0, double y0, double unitX, double unitY, double length, double offset, double spacing) {
    // One dot at a time, each plotted as soon as it is placed: the next dot's arithmetic then runs
    // while the drawing lock of this one is taken and released.
    const bool doubles = DoublesPlaceDots(x0, y0, length, unitX, unitY);
    const __m128d unit = _mm_set_pd(unitY, unitX);
    const __m128d origin = _mm_set_pd(y0, x0);
    const auto plotDot = [&](double at) {
        DotPixel pixel;
        if (!(doubles && DotPixelFromDoubles(at, unit, origin, pixel)))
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
