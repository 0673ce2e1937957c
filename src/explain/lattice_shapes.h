// The picture of the mirrored rooms as plain data: the unfolded plane with the 25 images and their
// straight lines to the listener, and beside it the room with the same paths folded at the walls, as
// shapes in picture pixels that the renderer paints with Cairo and the page on a canvas.
#pragma once

#include "explain/echo_paths.h"
#include "explain/palette.h"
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

static_assert(OrderCount == ImageRange + 1, "one colour and one shape for each reflection order");
/// Radius of the circle round an image's marker, picture pixels: wide enough that the pixels next to
/// the one holding its centre are wholly covered and so have exactly the order's colour.
inline constexpr double ImageMarkerRadius = 7.5;

/// What a shape of the picture is; each is painted in the order the drawing lists them.
enum class LatticeShape : std::uint8_t {
    Paint,    ///< the whole picture in Colour
    Fill,     ///< the rectangle Points[0] (corner) and Points[1] (width, height) filled
    Frame,    ///< that rectangle's outline, Width wide
    Path,     ///< the open line through every point, Width wide
    Disc,     ///< a filled circle of Radius round Points[0]
    Ring,     ///< a circle of Radius round Points[0], its line Width wide
    Text,     ///< Label at Points[0] (its baseline), Width the font size, placed by Align
    Clip,     ///< what follows, up to the next Unclip, kept inside the rectangle as for Fill
    Unclip,   ///< the whole picture drawable again
    Polygon,  ///< the closed shape through every point, filled
};

enum class LatticeAlign : std::uint8_t { Left, Centre, Right };

/// A point of the picture, pixels, x to the right and y downward.
struct LatticePoint {
    double X, Y;
};

/// One shape of the picture.
struct LatticeItem {
    LatticeShape Shape;
    std::uint32_t Colour = 0;  ///< 0xRRGGBB
    double Width = 0.0;        ///< line width, or the font size of a text, pixels
    double Radius = 0.0;
    std::vector<LatticePoint> Points;
    std::string Label;  ///< UTF-8
    LatticeAlign Align = LatticeAlign::Left;
    std::int32_t Rank = 0;  ///< the rank of the path the shape shows, 0 when it shows none
};

/// The picture of `echoes`, LatticePictureWidth x LatticePictureHeight, shape by shape.
std::vector<LatticeItem> LatticeDrawing(const EchoScene& echoes);
