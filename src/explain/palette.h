// The colours and shapes that mean one thing wherever the echoes are shown: the source, the listener
// and the four reflection orders, in varnotel-render's marked pictures, its picture of the mirrored
// rooms and the page. Each meaning has a shape as well as a colour, so that nothing is told by colour
// alone.
//
// The orders are warm colours that darken as the echo weakens; the source and the listener are the
// only cool ones. The colours were chosen so that every pair that must be told apart stays apart for
// the three kinds of colour blindness as well as for normal sight: the CIEDE2000 difference, after
// the full-strength protanopia, deuteranopia and tritanopia matrices of Machado, Oliveira and
// Fernandes (2009) in linear sRGB, is at least LeastMarkDistance between the source or the listener
// and any order or each other, and at least LeastOrderDistance between two orders. The tests compute
// both.
#pragma once

#include <cstdint>

/// The shape a mark is drawn as. Outlines for the two points, filled shapes for the images.
enum class MarkShape : std::uint8_t {
    Ring,      ///< a circle's outline
    Square,    ///< a square's outline
    Triangle,  ///< a filled triangle, point up
    Diamond,   ///< a filled square standing on one corner
    Cross,     ///< a filled plus sign
};

/// The source of the sound, 0xRRGGBB: a blue ring.
inline constexpr std::uint32_t SourceColour = 0x3388EE;
inline constexpr MarkShape SourceShape = MarkShape::Ring;
/// The listener, 0xRRGGBB: a pale cyan square.
inline constexpr std::uint32_t ListenerColour = 0x99EEFF;
inline constexpr MarkShape ListenerShape = MarkShape::Square;

/// Reflection orders 0 to 3, the walls a path meets.
inline constexpr int OrderCount = 4;
/// The line, route and image of each order, 0xRRGGBB: yellow (the direct sound), light orange (one
/// wall), red (two walls), brown-grey (three walls).
inline constexpr std::uint32_t OrderColours[OrderCount] = {0xFFEE00, 0xEE9966, 0xDD3311, 0x887766};
/// The image of each order: order 0's image is the source itself, so it has the source's shape.
inline constexpr MarkShape OrderShapes[OrderCount] = {SourceShape, MarkShape::Triangle, MarkShape::Diamond,
                                                      MarkShape::Cross};

/// Least CIEDE2000 difference, under normal sight and each colour blindness, between the source's or
/// the listener's colour and any order's, and between the two points' colours: 20 is a difference
/// seen at a glance.
inline constexpr double LeastMarkDistance = 20.0;
/// Least CIEDE2000 difference between two orders' colours, under the same four kinds of sight: the
/// orders differ in shape too, so a difference seen side by side is enough.
inline constexpr double LeastOrderDistance = 12.0;
