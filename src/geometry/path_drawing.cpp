// Drawing every image's sound path, folded back into the room, as dots moving along it.
#include "geometry/path_drawing.h"

#include "geometry/mirror_images.h"
#include "geometry/reflection_math.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cmath>

#if defined(VARNOTEL_ARITHMETIC_NATIVE)
#include <emmintrin.h>
#endif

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

#if defined(VARNOTEL_ARITHMETIC_NATIVE)

/// A segment's start and direction as the dot placement reads them: both coordinates at once, x in
/// the low lane.
struct DotFrame {
    __m128d Unit, Origin;
};
static inline DotFrame MakeDotFrame(double unitX, double unitY, double x0, double y0) {
    return {_mm_set_pd(unitY, unitX), _mm_set_pd(y0, x0)};
}

/// The check does not trust the conversion's rounding mode: an integer more than 0.5 - 2^-29 away,
/// whatever produced it, sends the dot to the extended arithmetic.
static inline bool DotPixelFromDoubles(double offset, const DotFrame& frame, DotPixel& pixel) {
    const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(offset), frame.Unit), frame.Origin);
    const __m128i n = _mm_cvtpd_epi32(v);
    const __m128d away = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(v, _mm_cvtepi32_pd(n)));
    if (_mm_movemask_pd(_mm_cmpgt_pd(away, _mm_set1_pd(SureHalf))) != 0) return false;
    pixel.X = static_cast<std::int16_t>(_mm_extract_epi16(n, 0));
    pixel.Y = static_cast<std::int16_t>(_mm_extract_epi16(n, 2));
    return true;
}

#else

/// A segment's start and direction as the dot placement reads them.
struct DotFrame {
    double UnitX, UnitY, X0, Y0;
};
static inline DotFrame MakeDotFrame(double unitX, double unitY, double x0, double y0) { return {unitX, unitY, x0, y0}; }

/// One coordinate in plain double arithmetic, the same two operations as the vector form. The value
/// is under 2^22 in magnitude, so truncating it to a 32-bit integer is in range and v minus that
/// integer, and minus one more, are exact: `away` is v - n exactly, whatever n was chosen, and the
/// same check as the vector form's decides.
static inline bool DotCoordinateFromDouble(double offset, double unit, double origin, std::int16_t& coordinate) {
    const double v = offset * unit + origin;
    std::int32_t n = static_cast<std::int32_t>(v);
    double away = v - static_cast<double>(n);
    if (away > 0.5) {
        ++n;
        away = away - 1.0;
    } else if (away < -0.5) {
        --n;
        away = away + 1.0;
    }
    if (std::fabs(away) > SureHalf) return false;
    coordinate = Low16(n);
    return true;
}

static inline bool DotPixelFromDoubles(double offset, const DotFrame& frame, DotPixel& pixel) {
    DotPixel placed;
    if (!DotCoordinateFromDouble(offset, frame.UnitX, frame.X0, placed.X)) return false;
    if (!DotCoordinateFromDouble(offset, frame.UnitY, frame.Y0, placed.Y)) return false;
    pixel = placed;
    return true;
}

#endif

bool DotPixelFromDoubles(double offset, double unitX, double unitY, double x0, double y0, DotPixel& pixel) {
    return DotPixelFromDoubles(offset, MakeDotFrame(unitX, unitY, x0, y0), pixel);
}

static inline DotPixel DotPixelExtended(double offset, const double& unitX, const double& unitY, const double& x0,
                                        const double& y0) {
    return {Low16(RoundToInteger(OffsetAlong(offset, unitX, x0))),
            Low16(RoundToInteger(OffsetAlong(offset, unitY, y0)))};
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

/// A segment as its measure left it: the ends, the length and the unit direction, and the table
/// entry whose path it belongs to.
struct MeasuredSegment {
    double X0, Y0, X1, Y1;
    double Length, UnitX, UnitY;
    std::int32_t Entry;
    bool StartsPath;  ///< the first segment of its path, whose dots begin Phase pixels along it
};

/// Segments a frame can hold back before drawing: 25 paths of at most 4 crossings and the final
/// segment each, whenever the source lies in the room, walls included.
static constexpr int SegmentQueueCapacity = 128;

/// Segments walked and measured but not yet drawn, drawn in the order they were queued.
struct SegmentQueue {
    MeasuredSegment Items[SegmentQueueCapacity];
    int Count = 0;
};

/// The length and direction of a segment, into the state record and `segment`.
static void MeasureSegment(MeasuredSegment& segment, double x0, double y0, double x1, double y1) {
    SceneState& s = Scene;
    Extended dx = static_cast<Extended>(x1) - x0;
    Extended dy = static_cast<Extended>(y1) - y0;
    s.Distance = static_cast<double>(Sqrt(dx * dx + dy * dy));
    // A segment of length 0 gets no dot, so its reciprocal is never needed.
    if (s.Distance != 0.0) s.ReciprocalLength = static_cast<double>(Extended(1.0) / s.Distance);
    s.UnitX = static_cast<double>((static_cast<Extended>(x1) - x0) * s.ReciprocalLength);
    s.UnitY = static_cast<double>((static_cast<Extended>(y1) - y0) * s.ReciprocalLength);
    segment.X0 = x0;
    segment.Y0 = y0;
    segment.X1 = x1;
    segment.Y1 = y1;
    segment.Length = s.Distance;
    segment.UnitX = s.UnitX;
    segment.UnitY = s.UnitY;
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
    const DotFrame frame = MakeDotFrame(unitX, unitY, x0, y0);
    const auto plotDot = [&](double offset) {
        DotPixel pixel;
        if (!(doubles && DotPixelFromDoubles(offset, frame, pixel)))
            pixel = DotPixelExtended(offset, unitX, unitY, x0, y0);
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

/// Draws the queued segments in order and empties the queue. Each path's dots start afresh at the
/// phase, and ImageIndex names the entry being drawn while its segments are drawn.
static void DrawQueuedSegments(SegmentQueue& queue) {
    SceneState& s = Scene;
    for (int k = 0; k < queue.Count; ++k) {
        const MeasuredSegment& segment = queue.Items[k];
        if (segment.StartsPath) s.DotOffset = s.Phase;
        s.ImageIndex = segment.Entry;
        DrawMeasuredSegment(segment);
    }
    queue.Count = 0;
}

/// Measures the segment from (x0, y0) to (x1, y1) into the queue, drawing what is queued first when
/// it is full.
static void QueueSegment(SegmentQueue& queue, std::int32_t entry, bool startsPath, double x0, double y0, double x1,
                         double y1) {
    if (queue.Count == SegmentQueueCapacity) DrawQueuedSegments(queue);
    MeasuredSegment& segment = queue.Items[queue.Count++];
    MeasureSegment(segment, x0, y0, x1, y1);
    segment.Entry = entry;
    segment.StartsPath = startsPath;
}

void DrawDottedSegment(double x0, double y0, double x1, double y1) {
    MeasuredSegment segment;
    MeasureSegment(segment, x0, y0, x1, y1);
    DrawMeasuredSegment(segment);
}

/// A room coordinate in pixels: times the largest pixel, at the 64-bit significand, stored. The
/// largest pixel is asked before the product is begun, so no extended value waits across the call.
static inline double ToPixels(double room, std::int16_t largest) {
    return static_cast<double>(static_cast<Extended>(room) * largest);
}

/// Walks the path of image (i, j), table entry `entry`, and queues its segments, from the source
/// end to the listener end.
static void WalkImagePath(SegmentQueue& queue, std::int32_t entry, std::int32_t i, std::int32_t j) {
    SceneState& s = Scene;
    const double lx = s.ListenerX;
    const double ly = s.ListenerY;
    s.ImagePointX = ImageCoordinate(i, s.SourceX);
    s.ImagePointY = ImageCoordinate(j, s.SourceY);
    const double x = s.ImagePointX;
    const double y = s.ImagePointY;

    // The start point goes through the fold rather than being copied from the source.
    s.FoldedStartX = FoldToRoom(x);
    s.FoldedStartY = FoldToRoom(y);
    s.PrevX = ToPixels(s.FoldedStartX, MaxX());
    s.PrevY = ToPixels(s.FoldedStartY, MaxY());

    // The cells first, then the extended sums, so that no extended value waits across a call.
    const double cellX = FloorOf(x), cellY = FloorOf(y);
    const double listenerCellX = FloorOf(lx), listenerCellY = FloorOf(ly);
    s.GridX = cellX;
    if (lx > x) s.GridX = s.GridX + 1.0;
    s.GridY = cellY;
    if (ly > y) s.GridY = s.GridY + 1.0;
    s.StepX = SignOf(lx - x);
    s.StepY = SignOf(ly - y);
    s.CrossingsLeft = Low32(RoundToInteger(Abs(static_cast<Extended>(listenerCellX) - cellX) +
                                           Abs(static_cast<Extended>(listenerCellY) - cellY)));
    // DotOffset starts afresh at the phase when the path's first segment is drawn, not here: the
    // dots of an earlier path may still be to draw.

    s.SlopeDyDx = SteepSlope;
    if (x != lx) s.SlopeDyDx = static_cast<double>((static_cast<Extended>(ly) - y) / (static_cast<Extended>(lx) - x));
    s.SlopeDxDy = SteepSlope;
    if (y != ly) s.SlopeDxDy = static_cast<double>((static_cast<Extended>(lx) - x) / (static_cast<Extended>(ly) - y));

    bool startsPath = true;
    while (s.CrossingsLeft > 0) {
        s.VertX = s.GridX;
        s.VertY = static_cast<double>(static_cast<Extended>(y) + (static_cast<Extended>(s.GridX) - x) * s.SlopeDyDx);
        s.HorzX = static_cast<double>(static_cast<Extended>(x) + (static_cast<Extended>(s.GridY) - y) * s.SlopeDxDy);
        s.HorzY = s.GridY;
        // Manhattan distances from the image: along one line, the smaller is reached first.
        Extended distV = Abs(static_cast<Extended>(s.VertX) - x) + Abs(static_cast<Extended>(s.VertY) - y);
        Extended distH = Abs(static_cast<Extended>(s.HorzX) - x) + Abs(static_cast<Extended>(s.HorzY) - y);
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
        s.CrossX = ToPixels(FoldToRoom(s.CrossX), MaxX());
        s.CrossY = ToPixels(FoldToRoom(s.CrossY), MaxY());
        QueueSegment(queue, entry, startsPath, s.PrevX, s.PrevY, s.CrossX, s.CrossY);
        startsPath = false;
        s.PrevX = s.CrossX;
        s.PrevY = s.CrossY;
        --s.CrossingsLeft;
    }
    // The listener's own point is not folded: a listener off the surface runs the last segment off it.
    s.CrossX = ToPixels(lx, MaxX());
    s.CrossY = ToPixels(ly, MaxY());
    QueueSegment(queue, entry, startsPath, s.PrevX, s.PrevY, s.CrossX, s.CrossY);
}

void DrawImagePath(std::int32_t i, std::int32_t j) {
    SceneState& s = Scene;
    const std::int32_t entry = s.ImageIndex;
    SegmentQueue queue;
    WalkImagePath(queue, entry, i, j);
    DrawQueuedSegments(queue);
}

void DrawReflectedPaths() {
    SceneState& s = Scene;
    AdvancePhase();
    const std::int32_t count = s.ImageCount;
    // Every path is walked and measured before the first dot is plotted: the lock that each plot
    // takes waits for all the work before it, so the square roots and divisions of the walk, done
    // between plots, would each hold up a plot, while done together they overlap one another.
    SegmentQueue queue;
    // ImageIndex names the entry being drawn, which a full queue may draw in the middle of the walk,
    // so the walk counts its entries on its own.
    for (std::int32_t entry = 0; entry < count; ++entry) WalkImagePath(queue, entry, s.ImageI[entry], s.ImageJ[entry]);
    DrawQueuedSegments(queue);
    s.ImageIndex = count;
}
