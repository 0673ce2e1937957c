// The picture of the mirrored rooms: the unfolded plane with the 25 images and their straight lines
// to the listener, and beside it the room with the same paths folded at the walls. Drawn with Cairo.
#include "render/lattice_picture.h"

#include "geometry/mirror_images.h"
#include "platform/platform.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

struct Xy {
    double X, Y;
};

using Context = cairo_t*;

void Colour(Context cr, std::uint32_t colour) {
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
}

std::uint32_t OrderColour(std::int32_t order) {
    return OrderColours[order < 0 ? 0 : order > MaxOrder ? MaxOrder : order];
}

// A point of the unfolded plane, room units, in the picture.
Xy Unfolded(double x, double y) {
    return {LatticeLeft + (x + LatticeReach) * CellWidth, LatticeTop + (y + LatticeReach) * CellHeight};
}

// A pixel of the program's picture in the room panel.
Xy InRoom(const PixelSpot& spot) { return {RoomLeft + spot.X * RoomScale, RoomTop + spot.Y * RoomScale}; }

void Disc(Context cr, Xy at, double radius, std::uint32_t fill) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, at.X, at.Y, radius, 0.0, 2.0 * 3.14159265358979323846);
    Colour(cr, fill);
    cairo_fill(cr);
}

void Ring(Context cr, Xy at, double radius, double width, std::uint32_t colour) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, at.X, at.Y, radius, 0.0, 2.0 * 3.14159265358979323846);
    cairo_set_line_width(cr, width);
    Colour(cr, colour);
    cairo_stroke(cr);
}

void Line(Context cr, Xy from, Xy to, double width, std::uint32_t colour) {
    cairo_move_to(cr, from.X, from.Y);
    cairo_line_to(cr, to.X, to.Y);
    cairo_set_line_width(cr, width);
    Colour(cr, colour);
    cairo_stroke(cr);
}

void Rectangle(Context cr, Xy corner, double width, double height) {
    cairo_rectangle(cr, corner.X, corner.Y, width, height);
}

enum class Align { Left, Centre, Right };

void Text(Context cr, const std::string& text, Xy at, double size, std::uint32_t colour, Align align = Align::Left) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    double x = at.X;
    if (align == Align::Centre) x -= extents.x_advance / 2.0;
    if (align == Align::Right) x -= extents.x_advance;
    cairo_move_to(cr, x, at.Y);
    Colour(cr, colour);
    cairo_show_text(cr, text.c_str());
}

// A signed whole number with a true minus sign.
std::string Signed(std::int64_t n) { return n < 0 ? "\u2212" + std::to_string(-n) : std::to_string(n); }

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void DrawLattice(Context cr, const EchoScene& echoes) {
    char title[128];
    std::snprintf(title, sizeof title,
                  "The unfolded plane: the room (bright) and its mirrored copies, cells i, j from \u2212%d to %d",
                  LatticeReach, LatticeReach);
    Text(cr, title, {LatticeLeft, 50.0}, TitleSize, TextColour);
    Text(cr, "Each image of the source sends a straight line to the listener.", {LatticeLeft, 76.0}, TextSize,
         LabelColour);

    Rectangle(cr, Unfolded(0.0, 0.0), CellWidth, CellHeight);
    Colour(cr, RealRoomFill);
    cairo_fill(cr);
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
    Rectangle(cr, Unfolded(0.0, 0.0), CellWidth, CellHeight);
    cairo_set_line_width(cr, WallWidth);
    Colour(cr, WallColour);
    cairo_stroke(cr);

    // The images the table leaves out, to show how the pattern of mirrored cells goes on.
    for (int j = -LatticeReach; j <= LatticeReach; ++j)
        for (int i = -LatticeReach; i <= LatticeReach; ++i)
            if (std::abs(i) + std::abs(j) > MaxOrder)
                Disc(cr, Unfolded(ImageCoordinate(i, echoes.SourceX), ImageCoordinate(j, echoes.SourceY)),
                     UnusedImageRadius, UnusedImageColour);

    const Xy listener = Unfolded(echoes.ListenerX, echoes.ListenerY);
    // Kept to the block of cells: a listener placed far off the picture sends its lines away over the legend.
    cairo_save(cr);
    Rectangle(cr, Unfolded(-LatticeReach, -LatticeReach), LatticeCells * CellWidth, LatticeCells * CellHeight);
    cairo_clip(cr);
    for (int order = MaxOrder; order >= 0; --order)
        for (const EchoPath& path : echoes.Paths)
            if (path.Order == order)
                Line(cr, Unfolded(path.ImageX, path.ImageY), listener, PathWidth, OrderColour(order));
    cairo_restore(cr);
    for (const EchoPath& path : echoes.Paths) {
        Xy at = Unfolded(path.ImageX, path.ImageY);
        std::string label = path.Order == 0 ? "source" : Signed(path.I) + ", " + Signed(path.J);
        Text(cr, label, {at.X + 8.0, at.Y - 8.0}, LabelSize, LabelColour);
    }
    Ring(cr, listener, ListenerRadius, ListenerWidth, ListenerColour);
    Text(cr, "listener", {listener.X + 13.0, listener.Y + 16.0}, LabelSize, ListenerColour);
    // Highest order first, so that where markers meet the lower orders stay on top.
    for (int order = MaxOrder; order >= 0; --order)
        for (const EchoPath& path : echoes.Paths) {
            if (path.Order != order) continue;
            Xy at = Unfolded(path.ImageX, path.ImageY);
            Disc(cr, at, ImageMarkerRadius, OrderColour(order));
            Ring(cr, at, ImageMarkerRadius, MarkerOutline, Background);
        }
}

void DrawRoom(Context cr, const EchoScene& echoes) {
    Text(cr, "The room: the same paths, folded at the walls", {RoomLeft, 50.0}, TitleSize, TextColour);
    Text(cr, "as the 800 \u00D7 600 picture draws them, with their reflection points", {RoomLeft, 76.0}, TextSize,
         LabelColour);
    const double width = RoomPixelsX * RoomScale, height = RoomPixelsY * RoomScale;
    Rectangle(cr, {RoomLeft, RoomTop}, width, height);
    Colour(cr, RoomFill);
    cairo_fill(cr);

    // Nothing outside the room: a listener placed off the picture runs its last segments off it.
    cairo_save(cr);
    Rectangle(cr, {RoomLeft, RoomTop}, width, height);
    cairo_clip(cr);
    for (int order = MaxOrder; order >= 0; --order)
        for (const EchoPath& path : echoes.Paths) {
            if (path.Order != order) continue;
            cairo_move_to(cr, InRoom(path.Points.front()).X, InRoom(path.Points.front()).Y);
            for (const PixelSpot& spot : path.Points) cairo_line_to(cr, InRoom(spot).X, InRoom(spot).Y);
            cairo_set_line_width(cr, PathWidth);
            Colour(cr, OrderColour(order));
            cairo_stroke(cr);
            for (const PixelSpot& spot : path.Reflections())
                Disc(cr, InRoom(spot), ReflectionRadius, OrderColour(order));
        }
    for (const EchoPath& path : echoes.Paths)
        if (path.Order == 0) {
            Disc(cr, InRoom(path.Points.front()), ImageMarkerRadius, OrderColour(0));
            Ring(cr, InRoom(path.Points.front()), ImageMarkerRadius, MarkerOutline, Background);
        }
    Ring(cr, InRoom({echoes.ListenerX * RoomPixelsX, echoes.ListenerY * RoomPixelsY}), ListenerRadius, ListenerWidth,
         ListenerColour);
    cairo_restore(cr);

    Rectangle(cr, {RoomLeft, RoomTop}, width, height);
    cairo_set_line_width(cr, WallWidth);
    Colour(cr, WallColour);
    cairo_stroke(cr);
}

void DrawLegend(Context cr, const EchoScene& echoes) {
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

std::string CairoFailure(cairo_status_t status) {
    return std::string("cannot draw the lattice picture: ") + cairo_status_to_string(status);
}

}  // namespace

std::string DrawLatticePicture(const EchoScene& echoes, std::vector<std::uint32_t>& pixels) {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, LatticePictureWidth, LatticePictureHeight),
        &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return CairoFailure(cairo_surface_status(surface.get()));
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()), &cairo_destroy);
    Context cr = context.get();

    // Fixed font settings, so that the system's font configuration cannot change the pixels.
    cairo_font_options_t* font = cairo_font_options_create();
    cairo_font_options_set_antialias(font, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(font, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(font, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, font);
    cairo_font_options_destroy(font);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    Colour(cr, Background);
    cairo_paint(cr);
    DrawLattice(cr, echoes);
    DrawRoom(cr, echoes);
    DrawLegend(cr, echoes);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return CairoFailure(cairo_status(cr));

    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    pixels.assign(static_cast<std::size_t>(LatticePictureWidth) * LatticePictureHeight, 0);
    for (int y = 0; y < LatticePictureHeight; ++y) {
        // RGB24 keeps each pixel in a native 32-bit word, its top byte unused.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < LatticePictureWidth; ++x)
            pixels[static_cast<std::size_t>(y) * LatticePictureWidth + static_cast<std::size_t>(x)] =
                row[x] & 0xFFFFFFu;
    }
    return "";
}
