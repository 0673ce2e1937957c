// Drawing every image's sound path, folded back into the room, as dots moving along it.
#pragma once

#include <cstdint>

/// Advances the phase and draws the path of every image table entry, in table order.
void DrawReflectedPaths();
/// Phase += 0.8 (extended), wrapping to 0 when it exceeds the dot spacing of 8.
void AdvancePhase();
/// Walks the straight line from image (i, j) to the listener, cut and folded at every lattice line
/// it crosses, and draws its segments; the first dot falls Phase pixels from the source.
void DrawImagePath(std::int32_t i, std::int32_t j);
/// Dots along one segment in pixels, continuing the spacing carried in DotOffset.
void DrawDottedSegment(double x0, double y0, double x1, double y1);

/// A dot's pixel: the low 16 bits of each rounded coordinate.
struct DotPixel {
    std::int16_t X, Y;
};
/// Whether the dots of a segment, at offsets under `length` from (x0, y0) along (unitX, unitY), may be
/// placed in double: the start within 2^20 pixels of the origin, the length at most 2^20, each
/// component of the direction at most 2 in magnitude.
bool DoublesPlaceDots(double x0, double y0, double length, double unitX, double unitY);
/// The dot `offset` pixels along such a segment, worked out in double: true, with the pixel that the
/// extended offset * unit + start rounds to (nearest, ties to even); false, leaving `pixel` alone,
/// when a coordinate lies too near a half for the double value to tell.
bool DotPixelFromDoubles(double offset, double unitX, double unitY, double x0, double y0, DotPixel& pixel);

/// Told of every segment as it is drawn, from (x0, y0) to (x1, y1) in pixels, with the length the walk
/// measured for it: the reflection points and lengths as the walk found them, for tests and for tools
/// that explain the paths. Null by default.
using SegmentObserver = void (*)(double x0, double y0, double x1, double y1, double length, void* context);
void ObservePathSegments(SegmentObserver observer, void* context);
