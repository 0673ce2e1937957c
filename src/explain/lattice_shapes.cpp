// The picture of the mirrored rooms: the unfolded plane with the 25 images and their straight lines
// to the listener, and beside it the room with the same paths folded at the walls, as shapes.
#include "explain/lattice_shapes.h"

#include "geometry/mirror_images.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A room unit is this many program pixels: the largest pixel column and row, as the program scales.
constexpr double RoomPixelsX = SurfaceWidth - 1;
constexpr double RoomPixelsY = SurfaceHeight - 1;
constexpr double CellWidth = RoomPixelsX * LatticeScale;
constexpr double CellHeight = RoomPixelsY * LatticeScale;
constexpr int LatticeCells = 2 * LatticeReach + 1;
/// The largest reflection order |i| + |j| of an image.
constexpr int MaxOrder = ImageRange;

constexpr std::uint32_t Background = 0x101217;
constexpr std::uint32_t RealRoomFill = 0x1E2430;
constexpr std::uint32_t GridColour = 0x414858;
constexpr std::uint32_t WallColour = 0xFFFFFF;
constexpr std::uint32_t UnusedImageColour = 0x5C6373;
constexpr std::uint32_t LabelColour = 0xAEB4C0;
constexpr std::uint32_t TextColour = 0xE8EAEE;
constexpr std::uint32_t ListenerColour = 0xFFFFFF;
constexpr std::uint32_t RoomFill = 0x000000;

constexpr double GridWidth = 1.0;
constexpr double WallWidth = 2.5;
constexpr double PathWidth = 1.6;
constexpr double MarkerOutline = 1.5;
constexpr double UnusedImageRadius = 3.0;
// Outside every marker, so the centre pixel of an image on the listener keeps its colour.
constexpr double ListenerRadius = 10.0;
constexpr double ListenerWidth = 2.0;
constexpr double ReflectionRadius = 2.5;
constexpr double TitleSize = 19.0;
constexpr double TextSize = 15.0;
constexpr double LabelSize = 11.0;

constexpr double LegendLeft = RoomLeft;
constexpr double LegendTop = 570.0;
constexpr double LineGap = 26.0;

using Xy = LatticePoint;

/// The shapes drawn so far, and the rank of the path the next ones show (0: none).
struct Sketch {
    std::vector<LatticeItem> Items;
    std::int32_t Rank = 0;
    LatticeItem& Add(LatticeShape shape, std::uint32_t colour, std::vector<Xy> points) {
        Items.push_back({shape, colour, 0.0, 0.0, std::move(points), {}, LatticeAlign::Left, Rank});
        return Items.back();
    }
};

std::uint32_t OrderColour(std::int32_t order) {
    return OrderColours[order < 0 ? 0 : order > MaxOrder ? MaxOrder : order];
}

// A point of the unfolded plane, room units, in the picture.
Xy Unfolded(double x, double y) {
    return {LatticeLeft + (x + LatticeReach) * CellWidth, LatticeTop + (y + LatticeReach) * CellHeight};
}

// A pixel of the program's picture in the room panel.
Xy InRoom(const PixelSpot& spot) { return {RoomLeft + spot.X * RoomScale, RoomTop + spot.Y * RoomScale}; }

void Disc(Sketch& cr, Xy at, double radius, std::uint32_t fill) { cr.Add(LatticeShape::Disc, fill, {at}).Radius = radius; }

void Ring(Sketch& cr, Xy at, double radius, double width, std::uint32_t colour) {
    LatticeItem& ring = cr.Add(LatticeShape::Ring, colour, {at});
    ring.Radius = radius;
    ring.Width = width;
}

void Line(Sketch& cr, Xy from, Xy to, double width, std::uint32_t colour) {
    cr.Add(LatticeShape::Path, colour, {from, to}).Width = width;
}

void Rectangle(Sketch& cr, LatticeShape shape, Xy corner, double width, double height, std::uint32_t colour = 0,
               double lineWidth = 0.0) {
    cr.Add(shape, colour, {corner, {width, height}}).Width = lineWidth;
}

using Align = LatticeAlign;

void Text(Sketch& cr, const std::string& text, Xy at, double size, std::uint32_t colour, Align align = Align::Left) {
    LatticeItem& item = cr.Add(LatticeShape::Text, colour, {at});
    item.Width = size;
    item.Label = text;
    item.Align = align;
}

// A signed whole number with a true minus sign.
std::string Signed(std::int64_t n) { return n < 0 ? "\u2212" + std::to_string(-n) : std::to_string(n); }

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void DrawLattice(Sketch& cr, const EchoScene& echoes) {
    char title[128];
    std::snprintf(title, sizeof title,
                  "The unfolded plane: the room (bright) and its mirrored copies, cells i, j from \u2212%d to %d",
                  LatticeReach, LatticeReach);
    Text(cr, title, {LatticeLeft, 50.0}, TitleSize, TextColour);
    Text(cr, "Each image of the source sends a straight line to the listener.", {LatticeLeft, 76.0}, TextSize,
         LabelColour);

    Rectangle(cr, LatticeShape::Fill, Unfolded(0.0, 0.0), CellWidth, CellHeight, RealRoomFill);
    for (int k = -LatticeReach; k <= LatticeReach + 1; ++k) {
        Line(cr, Unfolded(k, -LatticeReach), Unfolded(k, LatticeReach + 1), GridWidth, GridColour);
        Line(cr, Unfolded(-LatticeReach, k), Unfolded(LatticeReach + 1, k), GridWidth, GridColour);
    }
    for (int k = -LatticeReach; k <= LatticeReach; ++k) {
        Text(cr, Signed(k), {Unfolded(k + 0.5, 0.0).X, LatticeTop - 10.0}, TextSize, LabelColour, Align::Centre);
        Text(cr, Signed(k), {LatticeLeft - 10.0, Unfolded(0.0, k + 0.5).Y + 5.0}, TextSize, LabelColour, Align::Right);
    }
    Text(cr, "i", {LatticeLeft + LatticeCells * CellWidth + 12.0, LatticeTop - 10.0}, TextSize, LabelColour);
    Text(cr, "j", {LatticeLeft - 10.0, LatticeTop - 10.0}, TextSize, LabelColour, Align::Right);
    Rectangle(cr, LatticeShape::Frame, Unfolded(0.0, 0.0), CellWidth, CellHeight, WallColour, WallWidth);

    // The images the table leaves out, to show how the pattern of mirrored cells goes on.
    for (int j = -LatticeReach; j <= LatticeReach; ++j)
        for (int i = -LatticeReach; i <= LatticeReach; ++i)
            if (std::abs(i) + std::abs(j) > MaxOrder)
                Disc(cr, Unfolded(ImageCoordinate(i, echoes.SourceX), ImageCoordinate(j, echoes.SourceY)),
                     UnusedImageRadius, UnusedImageColour);

    const Xy listener = Unfolded(echoes.ListenerX, echoes.ListenerY);
    // Kept to the block of cells: a listener placed far off the picture sends its lines away over the legend.
    Rectangle(cr, LatticeShape::Clip, Unfolded(-LatticeReach, -LatticeReach), LatticeCells * CellWidth,
              LatticeCells * CellHeight);
    for (int order = MaxOrder; order >= 0; --order)
        for (const EchoPath& path : echoes.Paths)
            if (path.Order == order) {
                cr.Rank = path.Rank;
                Line(cr, Unfolded(path.ImageX, path.ImageY), listener, PathWidth, OrderColour(order));
            }
    cr.Rank = 0;
    cr.Add(LatticeShape::Unclip, 0, {});
    for (const EchoPath& path : echoes.Paths) {
        Xy at = Unfolded(path.ImageX, path.ImageY);
        std::string label = path.Order == 0 ? "source" : Signed(path.I) + ", " + Signed(path.J);
        cr.Rank = path.Rank;
        Text(cr, label, {at.X + 8.0, at.Y - 8.0}, LabelSize, LabelColour);
    }
    cr.Rank = 0;
    Ring(cr, listener, ListenerRadius, ListenerWidth, ListenerColour);
    Text(cr, "listener", {listener.X + 13.0, listener.Y + 16.0}, LabelSize, ListenerColour);
    // Highest order first, so that where markers meet the lower orders stay on top.
    for (int order = MaxOrder; order >= 0; --order)
        for (const EchoPath& path : echoes.Paths) {
            if (path.Order != order) continue;
            Xy at = Unfolded(path.ImageX, path.ImageY);
            cr.Rank = path.Rank;
            Disc(cr, at, ImageMarkerRadius, OrderColour(order));
            Ring(cr, at, ImageMarkerRadius, MarkerOutline, Background);
        }
    cr.Rank = 0;
}

void DrawRoom(Sketch& cr, const EchoScene& echoes) {
    Text(cr, "The room: the same paths, folded at the walls", {RoomLeft, 50.0}, TitleSize, TextColour);
    Text(cr, "as the 800 \u00D7 600 picture draws them, with their reflection points", {RoomLeft, 76.0}, TextSize,
         LabelColour);
    const double width = RoomPixelsX * RoomScale, height = RoomPixelsY * RoomScale;
    Rectangle(cr, LatticeShape::Fill, {RoomLeft, RoomTop}, width, height, RoomFill);

    // Nothing outside the room: a listener placed off the picture runs its last segments off it.
    Rectangle(cr, LatticeShape::Clip, {RoomLeft, RoomTop}, width, height);
    for (int order = MaxOrder; order >= 0; --order)
        for (const EchoPath& path : echoes.Paths) {
            if (path.Order != order) continue;
            cr.Rank = path.Rank;
            // The route starts with its first point twice, as Cairo was always given it.
            std::vector<Xy> route{InRoom(path.Points.front())};
            for (const PixelSpot& spot : path.Points) route.push_back(InRoom(spot));
            cr.Add(LatticeShape::Path, OrderColour(order), std::move(route)).Width = PathWidth;
            for (const PixelSpot& spot : path.Reflections())
                Disc(cr, InRoom(spot), ReflectionRadius, OrderColour(order));
        }
    for (const EchoPath& path : echoes.Paths)
        if (path.Order == 0) {
            cr.Rank = path.Rank;
            Disc(cr, InRoom(path.Points.front()), ImageMarkerRadius, OrderColour(0));
            Ring(cr, InRoom(path.Points.front()), ImageMarkerRadius, MarkerOutline, Background);
        }
    cr.Rank = 0;
    Ring(cr, InRoom({echoes.ListenerX * RoomPixelsX, echoes.ListenerY * RoomPixelsY}), ListenerRadius, ListenerWidth,
         ListenerColour);
    cr.Add(LatticeShape::Unclip, 0, {});

    Rectangle(cr, LatticeShape::Frame, {RoomLeft, RoomTop}, width, height, WallColour, WallWidth);
}

void DrawLegend(Sketch& cr, const EchoScene& echoes) {
    const char* orders[MaxOrder + 1] = {"0   direct sound, the source itself", "1   one wall: 4 images",
                                        "2   two walls: 8 images", "3   three walls: 12 images"};
    double y = LegendTop;
    Text(cr, "Colour: reflection order |i| + |j|", {LegendLeft, y}, TextSize, TextColour);
    for (int order = 0; order <= MaxOrder; ++order) {
        y += LineGap;
        Line(cr, {LegendLeft, y - 5.0}, {LegendLeft + 34.0, y - 5.0}, PathWidth, OrderColour(order));
        Disc(cr, {LegendLeft + 17.0, y - 5.0}, ImageMarkerRadius, OrderColour(order));
        Text(cr, orders[order], {LegendLeft + 48.0, y}, TextSize, TextColour);
    }
    y += LineGap;
    Ring(cr, {LegendLeft + 17.0, y - 5.0}, ListenerRadius, ListenerWidth, ListenerColour);
    Text(cr, "listener", {LegendLeft + 48.0, y}, TextSize, TextColour);
    y += LineGap;
    Disc(cr, {LegendLeft + 17.0, y - 5.0}, UnusedImageRadius, UnusedImageColour);
    Text(cr, "images past three reflections, not drawn by the program", {LegendLeft + 48.0, y}, TextSize, TextColour);
    y += LineGap * 1.5;
    Text(cr, "One straight line on the left, folded at every cell wall it", {LegendLeft, y}, TextSize, LabelColour);
    y += LineGap * 0.8;
    Text(cr, "crosses, is the route of the same colour on the right.", {LegendLeft, y}, TextSize, LabelColour);

    std::string where = "Source (" + Fixed(echoes.SourceX * RoomPixelsX, 1) + ", " +
                        Fixed(echoes.SourceY * RoomPixelsY, 1) + ") px, listener (" +
                        Fixed(echoes.ListenerX * RoomPixelsX, 1) + ", " + Fixed(echoes.ListenerY * RoomPixelsY, 1) +
                        ") px, frame " + std::to_string(echoes.Frame);
    Text(cr, where, {LatticeLeft, LatticeTop + LatticeCells * CellHeight + 50.0}, TextSize, LabelColour);
}

}  // namespace

std::vector<LatticeItem> LatticeDrawing(const EchoScene& echoes) {
    Sketch cr;
    cr.Add(LatticeShape::Paint, Background, {});
    DrawLattice(cr, echoes);
    DrawRoom(cr, echoes);
    DrawLegend(cr, echoes);
    return std::move(cr.Items);
}
