// The marks that make a picture readable on a slide: the room's walls framed, the source and the
// listener marked where they stand, and a legend naming the two marks.
#pragma once

#include "explain/palette.h"

#include <cstdint>
#include <span>

/// Where the source and the listener stand, in pixels of the picture.
struct SlidePoints {
    int SourceX, SourceY;
    int ListenerX, ListenerY;
};

/// Colour of the walls' frame and the legend's text, 0xRRGGBB.
inline constexpr std::uint32_t WallMarkColour = 0xE0E0E0;
/// The source's ring and the listener's square take the palette's colours, which no reflection order
/// uses.
static_assert(SourceShape == MarkShape::Ring && ListenerShape == MarkShape::Square,
              "the slide marks draw the source as a ring and the listener as a square");

/// Width of the frame along each wall, pixels.
inline constexpr int WallMarkWidth = 3;
/// The source's ring: the pixels whose distance from the source's pixel is above the inner radius
/// and at most the outer one.
inline constexpr int SourceRingInner = 10, SourceRingOuter = 14;
/// The listener's square: the pixels at a chessboard distance from the listener's pixel from the
/// inner half-size to the outer one.
inline constexpr int ListenerSquareInner = 10, ListenerSquareOuter = 13;

/// The legend's box in the top left corner: pixels, left, top, width and height. Drawn over the dots,
/// black inside a frame of the walls' colour; the marks themselves are drawn over it.
inline constexpr int LegendLeft = 8, LegendTop = 8, LegendWidth = 136, LegendHeight = 56;

/// Every colour a marked picture may hold besides the background and the dots.
inline constexpr std::uint32_t SlideMarkColours[] = {WallMarkColour, SourceColour, ListenerColour};

/// The points of the frame just drawn, read from the scene.
SlidePoints CurrentSlidePoints();

/// Draws the walls' frame, the legend and the two marks over a page of 0xRRGGBB pixels, row by row.
/// Marks that reach past the edges are cut there.
void DrawSlideMarks(std::span<std::uint32_t> page, int width, int height, const SlidePoints& points);
