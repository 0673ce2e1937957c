// The picture of the mirrored rooms: the unfolded plane with the 25 images and their straight lines
// to the listener, and beside it the room with the same paths folded at the walls.
#pragma once

#include "render/echo_paths.h"
#include "scene/scene_state.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int LatticePictureWidth = 1600;
inline constexpr int LatticePictureHeight = 900;

/// Lattice cells drawn on each side of the room: as far as the images lie, -3 to 3 along each axis.
inline constexpr int LatticeReach = ImageRange;
/// Picture pixels per pixel of the program's 800 x 600 picture, in the unfolded plane: a cell is
/// the room at this scale, so that lines keep the slopes they have in the program's picture.
inline constexpr double LatticeScale = 0.165;
/// Picture position of the top left corner of cell (-3, -3), pixels.
inline constexpr double LatticeLeft = 60.0;
inline constexpr double LatticeTop = 120.0;
/// The room with its folded paths: picture pixels per program pixel, and its top left corner.
inline constexpr double RoomScale = 0.66;
inline constexpr double RoomLeft = 1030.0;
inline constexpr double RoomTop = 120.0;

/// Colour of the marker, line and route of each reflection order 0 to 3, 0xRRGGBB.
inline constexpr std::uint32_t OrderColours[ImageRange + 1] = {0xF0E442, 0xE69F00, 0x56B4E9, 0xCC79A7};
/// Radius of an image's marker, picture pixels: wide enough that the pixel holding its centre is
/// wholly covered and so has exactly the order's colour.
inline constexpr double ImageMarkerRadius = 6.0;

/// Draws the picture of `echoes` into `pixels` (0xRRGGBB, row by row, LatticePictureWidth wide).
/// Returns "" or what went wrong.
std::string DrawLatticePicture(const EchoScene& echoes, std::vector<std::uint32_t>& pixels);
