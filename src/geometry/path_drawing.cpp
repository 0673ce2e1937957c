// Drawing every image's sound path, folded back into the room, as dots moving along it.
#include "geometry/path_drawing.h"

#include "geometry/mirror_images.h"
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

/// offset * unit + origin at the 64-bit significand, the two doubles taken straight from memory: left
/// to itself the compiler keeps the origin as a ten-byte extended value, whose loads cost more than
/// the arithmetic.
static inline Extended OffsetAlong(double offset, const double& unit, const double& origin) {
    Extended v;
    __asm__("fmull %2\n\tfaddl %3" : "=t"(v) : "0"(static_cast<Extended>(offset)), "m"(unit), "m"(origin));
    return v;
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
    return {Low16(RoundToInteger(OffsetAlong(offset, unitX, x0))), Low16(RoundToInteger(OffsetAlong(offset, unitY, y0)))};
}

static SegmentObserver Observer = nullptr;
static void* ObserverContext = nullptr;

void ObservePathSegments(SegmentObserver observer, void* context) {
    Observer = observer;
    ObserverContext = context;
}

void AdvancePhase() {
    SceneState& s = Scene;
    s.DotSpacing = DotSpacingValue;
    s.Phase = static_cast<double>(s.Phase + PhaseStep);
    // Strictly greater: a phase of exactly 8 is kept; the tenth sum lands just below 8 anyway.
    if (s.Phase > static_cast<double>(s.DotSpacing)) s.Phase = 0.0;
}

/// A segment as its measure left it: the ends, the length and the unit direction.
struct MeasuredSegment {
    double X0, Y0, X1, Y1;
    double Length, UnitX, UnitY;
};

/// The length and direction of a segment, into the state record and `segment`.
static void MeasureSegment(MeasuredSegment& segment, double x0, double y0, double x1, double y1) {
    SceneState& s = Scene;
    Extended dx = static_cast<Extended>(x1) - x0;
    Extended dy = static_cast<Extended>(y1) - y0;
    s.Distance = static_cast<double>(std::sqrt(dx * dx + dy * dy));
    // A segment of length 0 gets no dot, so its reciprocal is never needed.
    if (s.Distance != 0.0) s.ReciprocalLength = static_cast<double>(1.0L / s.Distance);
    s.UnitX = static_cast<double>((static_cast<Extended>(x1) - x0) * s.ReciprocalLength);
    s.UnitY = static_cast<double>((static_cast<Extended>(y1) - y0) * s.ReciprocalLength);
    segment = {x0, y0, x1, y1, s.Distance, s.UnitX, s.UnitY};
}

/// The dots of a measured segment, continuing the spacing carried in DotOffset.
static void DrawMeasuredSegment(const MeasuredSegment& segment) {
    SceneState& s = Scene;
    const double x0 = segment.X0, y0 = segment.Y0;
    const double length = segment.Length;
    const double unitX = segment.UnitX, unitY = segment.UnitY;
    if (Observer != nullptr) Observer(x0, y0, segment.X1, segment.Y1, length, ObserverContext);
    // One dot at a time, each plotted as soon as it is placed: the next dot's arithmetic then runs
    // while the drawing lock of this one is taken and released.
    const double spacing = s.DotSpacing;
    const bool doubles = DoublesPlaceDots(x0, y0, length, unitX, unitY);
    const __m128d unit = _mm_set_pd(unitY, unitX);
    const __m128d origin = _mm_set_pd(y0, x0);
    const auto plotDot = [&](double offset) {
        DotPixel pixel;
        if (!(doubles && DotPixelFromDoubles(offset, unit, origin, pixel))) pixel = DotPixelExtended(offset, unitX, unitY, x0, y0);
        PlotPixel(pixel.X, pixel.Y, DotColour);
    };
    double offset = s.DotOffset;
    if (offset < length) {
        plotDot(offset);
        // Every later offset is at least the spacing, so each sum is the plain double one.
        for (offset = NextDotOffset(offset, spacing); offset < length; offset = offset + spacing) plotDot(offset);
    }
    s.DotOffset = static_cast<double>(static_cast<Extended>(offset) - length);
}

void DrawDottedSegment(double x0, double y0, double x1, double y1) {
    MeasuredSegment segment;
    MeasureSegment(segment, x0, y0, x1, y1);
    DrawMeasuredSegment(segment);
}

/// Where a path starts and how its walk proceeds: worked out from the image and the listener alone,
/// so a path can be planned while the dots of the one before it are still being plotted.
struct PathPlan {
    double ImagePointX, ImagePointY;
    double FoldedStartX, FoldedStartY;
    double PrevX, PrevY;
    double GridX, GridY;
    double StepX, StepY;
    std::int32_t CrossingsLeft;
    double SlopeDyDx, SlopeDxDy;
};

static void PlanPath(PathPlan& plan, std::int32_t i, std::int32_t j) {
    const SceneState& s = Scene;
    const double lx = s.ListenerX;
    const double ly = s.ListenerY;
    plan.ImagePointX = ImageCoordinate(i, s.SourceX);
    plan.ImagePointY = ImageCoordinate(j, s.SourceY);
    const double x = plan.ImagePointX;
    const double y = plan.ImagePointY;

    // The start point goes through the fold rather than being copied from the source.
    plan.FoldedStartX = FoldToRoom(x);
    plan.FoldedStartY = FoldToRoom(y);
    plan.PrevX = static_cast<double>(static_cast<Extended>(plan.FoldedStartX) * MaxX());
    plan.PrevY = static_cast<double>(static_cast<Extended>(plan.FoldedStartY) * MaxY());

    plan.GridX = FloorOf(x);
    if (lx > x) plan.GridX = plan.GridX + 1.0;
    plan.GridY = FloorOf(y);
    if (ly > y) plan.GridY = plan.GridY + 1.0;
    plan.StepX = SignOf(lx - x);
    plan.StepY = SignOf(ly - y);
    plan.CrossingsLeft = Low32(RoundToInteger(std::fabs(static_cast<Extended>(FloorOf(lx)) - FloorOf(x)) +
                                              std::fabs(static_cast<Extended>(FloorOf(ly)) - FloorOf(y))));

    plan.SlopeDyDx = SteepSlope;
    if (x != lx) plan.SlopeDyDx = static_cast<double>((static_cast<Extended>(ly) - y) / (static_cast<Extended>(lx) - x));
    plan.SlopeDxDy = SteepSlope;
    if (y != ly) plan.SlopeDxDy = static_cast<double>((static_cast<Extended>(lx) - x) / (static_cast<Extended>(ly) - y));
}

/// Walks and draws a planned path. When `next` is given, the path of image (nextI, nextJ) is planned
/// into it once this path's last segment is measured, before that segment's dots are drawn.
static void WalkPath(const PathPlan& plan, PathPlan* next, std::int32_t nextI, std::int32_t nextJ) {
    SceneState& s = Scene;
    const double lx = s.ListenerX;
    const double ly = s.ListenerY;
    s.ImagePointX = plan.ImagePointX;
    s.ImagePointY = plan.ImagePointY;
    s.FoldedStartX = plan.FoldedStartX;
    s.FoldedStartY = plan.FoldedStartY;
    s.PrevX = plan.PrevX;
    s.PrevY = plan.PrevY;
    s.GridX = plan.GridX;
    s.GridY = plan.GridY;
    s.StepX = plan.StepX;
    s.StepY = plan.StepY;
    s.CrossingsLeft = plan.CrossingsLeft;
    s.DotOffset = s.Phase;
    s.SlopeDyDx = plan.SlopeDyDx;
    s.SlopeDxDy = plan.SlopeDxDy;
    const double x = s.ImagePointX;
    const double y = s.ImagePointY;

    MeasuredSegment segments[2];
    bool current = false, pending = false;
    while (s.CrossingsLeft > 0) {
        s.VertX = s.GridX;
        s.VertY = static_cast<double>(static_cast<Extended>(y) + (static_cast<Extended>(s.GridX) - x) * s.SlopeDyDx);
        s.HorzX = static_cast<double>(static_cast<Extended>(x) + (static_cast<Extended>(s.GridY) - y) * s.SlopeDxDy);
        s.HorzY = s.GridY;
        // Manhattan distances from the image: along one line, the smaller is reached first.
        Extended distV = std::fabs(static_cast<Extended>(s.VertX) - x) + std::fabs(static_cast<Extended>(s.VertY) - y);
        Extended distH = std::fabs(static_cast<Extended>(s.HorzX) - x) + std::fabs(static_cast<Extended>(s.HorzY) - y);
        // A tie (the line passes through a lattice corner) takes the horizontal line first; the
        // vertical line then follows at the same point as a segment of length 0.
        if (distH > distV) {
            s.CrossX = s.VertX;
            s.CrossY = s.VertY;
            s.GridX = s.GridX + s.StepX;
        } else {
            s.CrossX = s.HorzX;
            s.CrossY = s.HorzY;
            s.GridY = s.GridY + s.StepY;
        }
        s.CrossX = static_cast<double>(static_cast<Extended>(FoldToRoom(s.CrossX)) * MaxX());
        s.CrossY = static_cast<double>(static_cast<Extended>(FoldToRoom(s.CrossY)) * MaxY());
        // Each segment is measured before the dots of the one ahead of it are drawn, so that its
        // square root and division run while those dots are plotted.
        MeasureSegment(segments[!current], s.PrevX, s.PrevY, s.CrossX, s.CrossY);
        if (pending) DrawMeasuredSegment(segments[current]);
        current = !current;
        pending = true;
        s.PrevX = s.CrossX;
        s.PrevY = s.CrossY;
        --s.CrossingsLeft;
    }
    // The listener's own point is not folded: a listener off the surface runs the last segment off it.
    s.CrossX = static_cast<double>(static_cast<Extended>(lx) * MaxX());
    s.CrossY = static_cast<double>(static_cast<Extended>(ly) * MaxY());
    MeasureSegment(segments[!current], s.PrevX, s.PrevY, s.CrossX, s.CrossY);
    // Likewise the next path is planned while the last dots of this one are plotted.
    if (next != nullptr) PlanPath(*next, nextI, nextJ);
    if (pending) DrawMeasuredSegment(segments[current]);
    DrawMeasuredSegment(segments[!current]);
}

void DrawImagePath(std::int32_t i, std::int32_t j) {
    PathPlan plan;
    PlanPath(plan, i, j);
    WalkPath(plan, nullptr, 0, 0);
}

void DrawReflectedPaths() {
    SceneState& s = Scene;
    AdvancePhase();
    const std::int32_t count = s.ImageCount;
    PathPlan plans[2];
    if (count > 0) PlanPath(plans[0], s.ImageI[0], s.ImageJ[0]);
    for (s.ImageIndex = 0; s.ImageIndex < count; ++s.ImageIndex) {
        const std::int32_t k = s.ImageIndex;
        if (k + 1 < count) WalkPath(plans[k % 2], &plans[(k + 1) % 2], s.ImageI[k + 1], s.ImageJ[k + 1]);
        else WalkPath(plans[k % 2], nullptr, 0, 0);
    }
}
