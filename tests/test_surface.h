// The drawing surface's size in the forms tests use, all from the platform's one definition.
#pragma once

#include "platform/platform.h"

/// The last pixel column and row of the surface: room coordinate 1 in pixels.
inline constexpr int LastColumn = SurfaceWidth - 1;
inline constexpr int LastRow = SurfaceHeight - 1;
/// Pixels in one room unit: a room coordinate times these is a pixel coordinate, a pointer pixel
/// divided by them a room coordinate.
inline constexpr double PixelsPerRoomX = LastColumn;
inline constexpr double PixelsPerRoomY = LastRow;
/// Pixels of one page.
inline constexpr int SurfacePixels = SurfaceWidth * SurfaceHeight;
