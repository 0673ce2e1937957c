// The small real-valued operations of the mirror lattice and the numeric rules they follow.
#include "geometry/reflection_math.h"

#include "scene/scene_state.h"

#include <cmath>

double SignOf(double x) {
    if (x > 0) return 1.0;
    if (x < 0) return -1.0;
    return +0.0;  // -0.0 too: the result is a plain zero
}

double FloorOf(double x) {
    // x - 0.5 is formed at the 64-bit significand; for a whole number it lies exactly halfway and
    // the tie goes to the even neighbour.
    return static_cast<double>(RoundToInteger(static_cast<Extended>(x) - 0.5));
}

/// Below this a double's last place is at most 1, so taking the period 2 from it is exact, room units.
static constexpr double ExactPeriodStepLimit = 0x1p53;

double AbsModulo(double b, double a) {
    while (!(a > std::fabs(b))) {
        // With the period 2 and |b| under 2^53, |b| - 2 is exact and so is the sign's product: the
        // extended step and its store give that same double, which a plain double step gives at once.
        if (a == FoldPeriod && std::fabs(b) < ExactPeriodStepLimit)
            b = SignOf(b) * (std::fabs(b) - a);
        else
            b = static_cast<double>(static_cast<Extended>(SignOf(b)) * (static_cast<Extended>(std::fabs(b)) - a));
    }
    return std::fabs(b);
}

double FoldToRoom(double x) {
    double r = AbsModulo(x, FoldPeriod);
    if (r >= 1.0) r = FoldPeriod - r;
    return r;
}

bool IsEvenIndex(std::int32_t n) { return AbsModulo(static_cast<double>(n), FoldPeriod) < 1.0; }
