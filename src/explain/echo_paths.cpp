// The ranked paths of one frame as the path walk drew them: image, length, reflection points, arrival.
#include "explain/echo_paths.h"

#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "geometry/reflection_math.h"
#include "scene/scene_state.h"

#include <cmath>
#include <cstdlib>

namespace {

void OnSegment(std::int32_t entry, double x0, double y0, double x1, double y1, double length, void* context) {
    static_cast<WalkRecorder*>(context)->Drawing.push_back({entry, x0, y0, x1, y1, length});
}

}  // namespace

void RecordWalk(WalkRecorder* recorder) {
    if (recorder == nullptr)
        ObservePathSegments(nullptr, nullptr);
    else
        ObservePathSegments(&OnSegment, recorder);
}

void WalkFrameComplete(WalkRecorder& recorder) {
    // Swapped, not copied: after the first frames neither vector needs to grow again.
    recorder.Complete.swap(recorder.Drawing);
    recorder.Drawing.clear();
}

std::string DescribeEchoes(std::span<const WalkSegment> segments, std::int64_t frame, EchoScene& echoes) {
    const SceneState& s = Scene;
    echoes = EchoScene{frame, s.SourceX, s.SourceY, s.ListenerX, s.ListenerY, {}};
    echoes.Paths.resize(static_cast<std::size_t>(s.ImageCount));
    for (std::int32_t entry = 0; entry < s.ImageCount; ++entry) {
        EchoPath& path = echoes.Paths[static_cast<std::size_t>(entry)];
        path.Rank = entry + 1;
        path.I = s.ImageI[entry];
        path.J = s.ImageJ[entry];
        path.Order = std::abs(path.I) + std::abs(path.J);
        path.Weight = s.Weight[entry];
        path.ImageX = ImageCoordinate(path.I, s.SourceX);
        path.ImageY = ImageCoordinate(path.J, s.SourceY);
        path.Length = 0.0;
    }
    for (const WalkSegment& segment : segments) {
        if (segment.Entry < 0 || segment.Entry >= s.ImageCount)
            return "the path walk drew a segment for entry " + std::to_string(segment.Entry) + " of " +
                   std::to_string(s.ImageCount);
        EchoPath& path = echoes.Paths[static_cast<std::size_t>(segment.Entry)];
        if (path.Points.empty()) path.Points.push_back({segment.X0, segment.Y0});
        path.Points.push_back({segment.X1, segment.Y1});
        path.Length += segment.Length;
    }
    for (EchoPath& path : echoes.Paths) {
        // Every path ends with the segment to the listener, so an empty one means the frame was not drawn.
        if (path.Points.empty())
            return "the path walk drew nothing for image (" + std::to_string(path.I) + ", " + std::to_string(path.J) +
                   ")";
        path.TravelFrames = path.Length / DotStepPixels;
        path.ArrivalFrame = frame + static_cast<std::int64_t>(std::ceil(path.TravelFrames));
    }
    return "";
}
