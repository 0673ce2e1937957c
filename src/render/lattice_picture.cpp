// The picture of the mirrored rooms painted with Cairo: every shape of the drawing, in its order.
#include "render/lattice_picture.h"

#include <cairo.h>

#include <memory>

namespace {

using Context = cairo_t*;

// Cairo takes each channel as a real from 0 to 1: 0xFF8000 becomes 1.0, 128 / 255 = 0.502 and 0.0.
void Colour(Context cr, std::uint32_t colour) {
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
}

// Points[0] is the corner and Points[1] holds the width and height, not the opposite corner. The
// item must carry both.
void Rectangle(Context cr, const LatticeItem& item) {
    cairo_rectangle(cr, item.Points[0].X, item.Points[0].Y, item.Points[1].X, item.Points[1].Y);
}

void Circle(Context cr, const LatticeItem& item) {
    // Without a new sub-path cairo_arc would first draw a line from the current point, which
    // cairo_show_text leaves at the end of the last label.
    cairo_new_sub_path(cr);
    cairo_arc(cr, item.Points[0].X, item.Points[0].Y, item.Radius, 0.0, 2.0 * 3.14159265358979323846);
}

// Strokes the path the caller has built and clears it, so the next item starts with none.
void Stroke(Context cr, const LatticeItem& item) {
    cairo_set_line_width(cr, item.Width);
    Colour(cr, item.Colour);
    cairo_stroke(cr);
}

// Width is the font size here, not a line width. It is set before measuring, since the extents
// depend on it. Points[0] is the anchor on the baseline: with an advance of 30 and x = 100,
// centred text starts at 85 and right-aligned text at 70.
void Text(Context cr, const LatticeItem& item) {
    cairo_set_font_size(cr, item.Width);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, item.Label.c_str(), &extents);
    double x = item.Points[0].X;
    if (item.Align == LatticeAlign::Centre) x -= extents.x_advance / 2.0;
    if (item.Align == LatticeAlign::Right) x -= extents.x_advance;
    cairo_move_to(cr, x, item.Points[0].Y);
    Colour(cr, item.Colour);
    cairo_show_text(cr, item.Label.c_str());
}

void Paint(Context cr, const LatticeItem& item) {
    switch (item.Shape) {
        case LatticeShape::Paint:
            // Covers the current clip area, which is the whole picture unless a Clip is in force.
            Colour(cr, item.Colour);
            cairo_paint(cr);
            break;
        case LatticeShape::Fill:
            Rectangle(cr, item);
            Colour(cr, item.Colour);
            cairo_fill(cr);
            break;
        case LatticeShape::Frame:
            Rectangle(cr, item);
            Stroke(cr, item);
            break;
        case LatticeShape::Path:
            // Needs at least one point, as front() of an empty vector is undefined; the loop then
            // starts at the second.
            cairo_move_to(cr, item.Points.front().X, item.Points.front().Y);
            for (std::size_t k = 1; k < item.Points.size(); ++k) cairo_line_to(cr, item.Points[k].X, item.Points[k].Y);
            Stroke(cr, item);
            break;
        case LatticeShape::Disc:
            Circle(cr, item);
            Colour(cr, item.Colour);
            cairo_fill(cr);
            break;
        case LatticeShape::Ring:
            Circle(cr, item);
            Stroke(cr, item);
            break;
        case LatticeShape::Text:
            Text(cr, item);
            break;
        case LatticeShape::Clip:
            // A clip can only shrink, so the state is saved first and Unclip restores it. The two
            // must come in pairs: a restore without a save puts the context into an error state,
            // which DrawLatticePicture reports after the loop.
            cairo_save(cr);
            Rectangle(cr, item);
            cairo_clip(cr);
            break;
        case LatticeShape::Unclip:
            cairo_restore(cr);
            break;
        case LatticeShape::Polygon:
            cairo_move_to(cr, item.Points.front().X, item.Points.front().Y);
            for (std::size_t k = 1; k < item.Points.size(); ++k) cairo_line_to(cr, item.Points[k].X, item.Points[k].Y);
            cairo_close_path(cr);
            Colour(cr, item.Colour);
            cairo_fill(cr);
            break;
    }
}

std::string CairoFailure(cairo_status_t status) {
    return std::string("cannot draw the lattice picture: ") + cairo_status_to_string(status);
}

}  // namespace

std::string DrawLatticePicture(const EchoScene& echoes, std::vector<std::uint32_t>& pixels) {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, LatticePictureWidth, LatticePictureHeight),
        &cairo_surface_destroy);
    // Cairo hands back a surface in an error state rather than null, so the status is what tells.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return CairoFailure(cairo_surface_status(surface.get()));
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()), &cairo_destroy);
    Context cr = context.get();

    // Fixed font settings, so that the system's font configuration cannot change the pixels.
    cairo_font_options_t* font = cairo_font_options_create();
    // Grey smoothing keeps coloured subpixel fringes out of the text, and with hinting off the
    // glyph shapes and advances are not fitted to the pixel grid.
    cairo_font_options_set_antialias(font, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(font, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(font, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, font);
    cairo_font_options_destroy(font);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    for (const LatticeItem& item : LatticeDrawing(echoes)) Paint(cr, item);
    // A Cairo context keeps its first error and ignores later drawing calls, so one check after
    // the loop covers every item. Returning here leaves the caller's pixels untouched.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return CairoFailure(cairo_status(cr));

    // Drawing may still be pending; it must be finished before the pixel memory is read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // The stride is in bytes and may exceed four times the width, so rows are found by it and then
    // copied without the padding.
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
