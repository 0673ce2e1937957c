// Dot placement on x86 with the x87 unit: the extended arithmetic where it decides a pixel, SSE2
// doubles wherever they provably give the same pixel, which is nearly every dot and much faster.
#include "geometry/dot_placement.h"
#include "geometry/dot_placement_segment.h"

#include <emmintrin.h>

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

double PlotSegmentDots(double x0, double y0, double unitX, double unitY, double length, double offset, double spacing) {
    const __m128d unit = _mm_set_pd(unitY, unitX);
    const __m128d origin = _mm_set_pd(y0, x0);
    return PlaceSegmentDots(x0, y0, unitX, unitY, length, offset, spacing,
                            [&](double at, DotPixel& pixel) { return DotPixelFromDoubles(at, unit, origin, pixel); });
}
