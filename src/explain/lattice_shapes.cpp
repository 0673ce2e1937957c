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
constexpr std::uint32_t RoomFill = 0x000000;

constexpr double GridWidth = 1.0;
constexpr double WallWidth = 2.5;
constexpr double PathWidth = 1.6;
/// The dark edge round every mark, so that marks that meet stay apart.
constexpr double MarkerOutline = 1.5;
constexpr double UnusedImageRadius = 3.0;
/// The source's ring and the listener's square: the radius or half side of their line's middle,
/// outside every image marker so that an image on a point keeps its colour, and that line's width.
constexpr double PointRadius = 10.0;
constexpr double PointWidth = 3.0;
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

void Disc(Sketch& cr, Xy at, double radius, std::uint32_t fill) {
    cr.Add(LatticeShape::Disc, fill, {at}).Radius = radius;
}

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

/// The corners of a filled image marker of `shape` centred on `at`, reaching `radius` from it.
std::vector<Xy> MarkerCorners(MarkShape shape, Xy at, double radius) {
    switch (shape) {
        case MarkShape::Triangle: {
            // Centred on the middle of its circumscribed circle, so its inscribed one is radius / 2.
            const double half = radius * 0.8660254037844386;
            return {{at.X, at.Y - radius}, {at.X + half, at.Y + radius / 2.0}, {at.X - half, at.Y + radius / 2.0}};
        }
        case MarkShape::Diamond:
            return {{at.X, at.Y - radius}, {at.X + radius, at.Y}, {at.X, at.Y + radius}, {at.X - radius, at.Y}};
        case MarkShape::Cross: {
            const double a = radius * 0.4, r = radius;
            return {{at.X - a, at.Y - r}, {at.X + a, at.Y - r}, {at.X + a, at.Y - a}, {at.X + r, at.Y - a},
                    {at.X + r, at.Y + a}, {at.X + a, at.Y + a}, {at.X + a, at.Y + r}, {at.X - a, at.Y + r},
                    {at.X - a, at.Y + a}, {at.X - r, at.Y + a}, {at.X - r, at.Y - a}, {at.X - a, at.Y - a}};
        }
        case MarkShape::Ring:
        case MarkShape::Square:
            break;
    }
    return {};
}

/// The mark of `shape` and `colour` at `at` over a dark edge: the points' outlines at PointRadius,
/// the images' filled shapes at `radius`.
void Mark(Sketch& cr, Xy at, MarkShape shape, std::uint32_t colour, double radius = ImageMarkerRadius) {
    const double edged = PointWidth + 2.0 * MarkerOutline;
    switch (shape) {
        case MarkShape::Ring:
            Ring(cr, at, PointRadius, edged, Background);
            Ring(cr, at, PointRadius, PointWidth, colour);
            return;
        case MarkShape::Square:
            for (auto [width, ink] : {std::pair{edged, Background}, std::pair{PointWidth, colour}})
                Rectangle(cr, LatticeShape::Frame, {at.X - PointRadius, at.Y - PointRadius}, 2.0 * PointRadius,
                          2.0 * PointRadius, ink, width);
            return;
        case MarkShape::Triangle:
        case MarkShape::Diamond:
        case MarkShape::Cross:
            // The triangle's corners stand farthest out, so its edge grows most to be as wide as the others'.
            cr.Add(LatticeShape::Polygon, Background,
                   MarkerCorners(shape, at, radius + MarkerOutline * (shape == MarkShape::Triangle ? 2.0 : 1.4)));
            cr.Add(LatticeShape::Polygon, colour, MarkerCorners(shape, at, radius));
            return;
    }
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
    Mark(cr, listener, ListenerShape, ListenerColour);
    Text(cr, "listener", {listener.X + 14.0, listener.Y + 18.0}, LabelSize, ListenerColour);
    // Highest order first, so that where markers meet the lower orders stay on top; the source last.
    for (int order = MaxOrder; order >= 0; --order)
        for (const EchoPath& path : echoes.Paths) {
            if (path.Order != order) continue;
            cr.Rank = path.Rank;
            Mark(cr, Unfolded(path.ImageX, path.ImageY), OrderShapes[order],
                 order == 0 ? SourceColour : OrderColour(order));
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
            Mark(cr, InRoom(path.Points.front()), SourceShape, SourceColour);
        }
    cr.Rank = 0;
    Mark(cr, InRoom({echoes.ListenerX * RoomPixelsX, echoes.ListenerY * RoomPixelsY}), ListenerShape, ListenerColour);
    cr.Add(LatticeShape::Unclip, 0, {});

    Rectangle(cr, LatticeShape::Frame, {RoomLeft, RoomTop}, width, height, WallColour, WallWidth);
}

void DrawLegend(Sketch& cr, const EchoScene& echoes) {
    const char* orders[MaxOrder + 1] = {"0   direct sound, from the source itself (ring)",
                                        "1   one wall: 4 images (triangles)", "2   two walls: 8 images (diamonds)",
                                        "3   three walls: 12 images (crosses)"};
    double y = LegendTop;
    Text(cr, "Colour and shape: reflection order |i| + |j|", {LegendLeft, y}, TextSize, TextColour);
    for (int order = 0; order <= MaxOrder; ++order) {
        y += LineGap;
        Line(cr, {LegendLeft, y - 5.0}, {LegendLeft + 34.0, y - 5.0}, PathWidth, OrderColour(order));
        Mark(cr, {LegendLeft + 17.0, y - 5.0}, OrderShapes[order], order == 0 ? SourceColour : OrderColour(order),
             ImageMarkerRadius * 0.8);
        Text(cr, orders[order], {LegendLeft + 48.0, y}, TextSize, TextColour);
    }
    y += LineGap;
    Mark(cr, {LegendLeft + 17.0, y - 5.0}, ListenerShape, ListenerColour);
    Text(cr, "listener (square)", {LegendLeft + 48.0, y}, TextSize, TextColour);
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
