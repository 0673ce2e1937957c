// Drawing every image's sound path, folded back into the room, as dots moving along it.
#include "geometry/path_drawing.h"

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

void DrawDottedSegment(double x0, double y0, double x1, double y1) {
    SceneState& s = Scene;
    if (Observer != nullptr) Observer(x0, y0, x1, y1, ObserverContext);
    Extended dx = static_cast<Extended>(x1) - x0;
    Extended dy = static_cast<Extended>(y1) - y0;
    s.Distance = static_cast<double>(std::sqrt(dx * dx + dy * dy));
    // A segment of length 0 gets no dot, so its reciprocal is never needed.
    if (s.Distance != 0.0) s.ReciprocalLength = static_cast<double>(1.0L / s.Distance);
    s.UnitX = static_cast<double>((static_cast<Extended>(x1) - x0) * s.ReciprocalLength);
    s.UnitY = static_cast<double>((static_cast<Extended>(y1) - y0) * s.ReciprocalLength);
    while (s.DotOffset < s.Distance) {
        std::int16_t x = Low16(RoundToInteger(static_cast<Extended>(s.DotOffset) * s.UnitX + x0));
        std::int16_t y = Low16(RoundToInteger(static_cast<Extended>(s.DotOffset) * s.UnitY + y0));
        PlotPixel(x, y, DotColour);
        s.DotOffset = static_cast<double>(static_cast<Extended>(s.DotOffset) + s.DotSpacing);
    }
    s.DotOffset = static_cast<double>(static_cast<Extended>(s.DotOffset) - s.Distance);
}

void DrawImagePath(std::int32_t i, std::int32_t j) {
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
    s.PrevX = static_cast<double>(static_cast<Extended>(s.FoldedStartX) * MaxX());
    s.PrevY = static_cast<double>(static_cast<Extended>(s.FoldedStartY) * MaxY());

    s.GridX = FloorOf(x);
    if (lx > x) s.GridX = s.GridX + 1.0;
    s.GridY = FloorOf(y);
    if (ly > y) s.GridY = s.GridY + 1.0;
    s.StepX = SignOf(lx - x);
    s.StepY = SignOf(ly - y);
    s.CrossingsLeft = Low32(RoundToInteger(std::fabs(static_cast<Extended>(FloorOf(lx)) - FloorOf(x)) +
                                           std::fabs(static_cast<Extended>(FloorOf(ly)) - FloorOf(y))));
    s.DotOffset = s.Phase;

    s.SlopeDyDx = SteepSlope;
    if (x != lx) s.SlopeDyDx = static_cast<double>((static_cast<Extended>(ly) - y) / (static_cast<Extended>(lx) - x));
    s.SlopeDxDy = SteepSlope;
    if (y != ly) s.SlopeDxDy = static_cast<double>((static_cast<Extended>(lx) - x) / (static_cast<Extended>(ly) - y));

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
        DrawDottedSegment(s.PrevX, s.PrevY, s.CrossX, s.CrossY);
        s.PrevX = s.CrossX;
        s.PrevY = s.CrossY;
        --s.CrossingsLeft;
    }
    // The listener's own point is not folded: a listener off the surface runs the last segment off it.
    s.CrossX = static_cast<double>(static_cast<Extended>(lx) * MaxX());
    s.CrossY = static_cast<double>(static_cast<Extended>(ly) * MaxY());
    DrawDottedSegment(s.PrevX, s.PrevY, s.CrossX, s.CrossY);
}

void DrawReflectedPaths() {
    SceneState& s = Scene;
    AdvancePhase();
    const std::int32_t count = s.ImageCount;
    for (s.ImageIndex = 0; s.ImageIndex < count; ++s.ImageIndex) DrawImagePath(s.ImageI[s.ImageIndex], s.ImageJ[s.ImageIndex]);
}
