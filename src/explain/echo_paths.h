// The ranked paths of one frame as the path walk drew them: image, length, reflection points, arrival.
#pragma once

#include "scene/scene_state.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// A point of the program's picture, pixels, x to the right and y downward.
struct PixelSpot {
    double X, Y;
};

/// One segment the walk drew, and the image table entry whose path it belongs to.
struct WalkSegment {
    std::int32_t Entry;
    double X0, Y0, X1, Y1;
    double Length;  ///< pixels, as the walk measured it
};

/// The segments of the frame being drawn, and those of the latest frame whose drawing is complete.
struct WalkRecorder {
    std::vector<WalkSegment> Drawing;
    std::vector<WalkSegment> Complete;
};

/// Makes the path walk report every segment it draws to `recorder`; nullptr stops it.
void RecordWalk(WalkRecorder* recorder);
/// To be called when a frame's drawing is complete: its segments become the Complete ones.
void WalkFrameComplete(WalkRecorder& recorder);

/// One image table entry and its path as drawn.
struct EchoPath {
    std::int32_t Rank;  ///< 1 for table entry 0, the heaviest
    std::int32_t I, J;
    std::int32_t Order;  ///< reflection order |I| + |J|
    std::int32_t Weight;
    double ImageX, ImageY;          ///< the image point, room units, unfolded plane
    double Length;                  ///< pixels: the sum of the lengths of the segments drawn
    double TravelFrames;            ///< Length / 0.8: frames a dot needs from the source to the listener
    std::int64_t ArrivalFrame;      ///< the described frame plus TravelFrames rounded up
    std::vector<PixelSpot> Points;  ///< the polyline: start, every reflection point in order, end
    /// The points between the start and the end: where the path meets a wall, a corner twice.
    std::span<const PixelSpot> Reflections() const {
        if (Points.size() < 2) return {};
        return std::span<const PixelSpot>(Points).subspan(1, Points.size() - 2);
    }
};

/// The table of one frame with the positions it was computed for.
struct EchoScene {
    std::int64_t Frame;           ///< the frame described
    double SourceX, SourceY;      ///< room units
    double ListenerX, ListenerY;  ///< room units
    std::vector<EchoPath> Paths;  ///< in table order
};

/// Distance every dot moves along its path per frame, pixels, as the table counts it: 0.8. The
/// frame in eleven where the phase wraps and the dots stand still is not counted.
inline const double DotStepPixels = static_cast<double>(PhaseStep);

/// The scene's ranked image table with each path built from the segments the walk drew for it
/// (`segments`, one frame's worth, entry by entry). An entry without any segment is an error.
/// Returns "" or what is wrong.
std::string DescribeEchoes(std::span<const WalkSegment> segments, std::int64_t frame, EchoScene& echoes);
