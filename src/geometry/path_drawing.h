// Drawing every image's sound path, folded back into the room, as dots moving along it.
#pragma once

#include <cstdint>

/// Advances the phase and draws the path of every image table entry, in table order.
void DrawReflectedPaths();
/// Phase += 0.8 (extended), wrapping to 0 when it exceeds the dot spacing of 8.
void AdvancePhase();
/// Walks the straight line from image (i, j) to the listener, cut and folded at every lattice line
/// it crosses, and draws its segments; the first dot falls Phase pixels from the source. The observer
/// is told they belong to entry ImageIndex.
void DrawImagePath(std::int32_t i, std::int32_t j);
/// Dots along one segment in pixels, continuing the spacing carried in DotOffset; a segment of entry
/// ImageIndex to the observer.
void DrawDottedSegment(double x0, double y0, double x1, double y1);

/// Told of every segment just before its dots are plotted: the image table entry whose path it belongs
/// to, its ends (x0, y0) to (x1, y1) in pixels and the length the walk measured for it. The reflection
/// points and lengths as the walk found them, for tests and for tools that explain the paths. Null by
/// default.
using SegmentObserver = void (*)(std::int32_t entry, double x0, double y0, double x1, double y1, double length,
                                 void* context);
void ObservePathSegments(SegmentObserver observer, void* context);
