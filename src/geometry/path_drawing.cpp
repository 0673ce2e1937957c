// Drawing every image's sound path, folded back into the room, as dots moving along it.
#include "geometry/path_drawing.h"

#include "geometry/dot_placement.h"
#include "geometry/mirror_images.h"
#include "geometry/reflection_math.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cmath>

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
    if (Observer != nullptr)
        Observer(segment.Entry, segment.X0, segment.Y0, segment.X1, segment.Y1, segment.Length, ObserverContext);
    const double offset = PlotSegmentDots(segment.X0, segment.Y0, segment.UnitX, segment.UnitY, segment.Length,
                                          s.DotOffset, s.DotSpacing);
    s.DotOffset = static_cast<double>(static_cast<Extended>(offset) - segment.Length);
}

/// Draws the queued segments in order and empties the queue. Each path's dots start afresh at the
/// phase.
static void DrawQueuedSegments(SegmentQueue& queue) {
    SceneState& s = Scene;
    for (int k = 0; k < queue.Count; ++k) {
        const MeasuredSegment& segment = queue.Items[k];
        if (segment.StartsPath) s.DotOffset = s.Phase;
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
    segment.Entry = Scene.ImageIndex;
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
    // A frame nobody sees (a page that shows one frame in several) only moves the dots on: the walk
    // starts from the phase, the image table and the points alone, so the next frame seen is drawn
    // exactly as if every frame had been.
    if (!PlotsSeen()) return;
    const std::int32_t count = s.ImageCount;
    // Every path is walked and measured before the first dot is plotted: the lock that each plot
    // takes waits for all the work before it, so the square roots and divisions of the walk, done
    // between plots, would each hold up a plot, while done together they overlap one another.
    SegmentQueue queue;
    for (s.ImageIndex = 0; s.ImageIndex < count; ++s.ImageIndex)
        WalkImagePath(queue, s.ImageIndex, s.ImageI[s.ImageIndex], s.ImageJ[s.ImageIndex]);
    DrawQueuedSegments(queue);
}
