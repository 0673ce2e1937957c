// The marks that make a picture readable on a slide: the room's walls framed, the source and the
// listener marked where they stand, and a legend naming the two marks.
#include "render/slide_marks.h"

#include "scene/scene_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace {

// Pixel letters, 5 wide and 7 high, of the legend's two words; drawn twice their size.
struct Glyph {
    char Letter;
    // Each row must hold GlyphWidth characters, since DrawWord indexes that many without looking
    // for the string's end; '#' is lit and anything else leaves the page as it was.
    const char* Rows[7];
};
// Holds just the letters of "source" and "listener", lower case. A new legend word needs its
// missing letters added here, or they come out as gaps.
constexpr Glyph Glyphs[] = {
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
};
// The advance adds one blank column before scaling: (5 + 1) * 2 = 12 pixels a letter.
constexpr int GlyphWidth = 5, GlyphHeight = 7, GlyphScale = 2, GlyphAdvance = (GlyphWidth + 1) * GlyphScale;

// The legend's inside: a sample of each mark, then its name, one row each.
constexpr int LegendPadding = 6, LegendRowHeight = 20, LegendRowGap = 4;
// Text starts 6 + 20 + 8 = 34 pixels into the box. "listener" then takes 8 * 12 = 96, so it ends
// by 130 of LegendWidth's 136; a longer word needs a wider box.
constexpr int LegendSampleSize = 20, LegendTextLeft = LegendPadding + LegendSampleSize + 8;
// The samples are the marks drawn smaller, so that they fit their row.
constexpr int SampleRingInner = 6, SampleRingOuter = 9, SampleSquareInner = 6, SampleSquareOuter = 8;

// Borrows the caller's pixels, which must number at least Width * Height and outlive the canvas.
struct Canvas {
    std::span<std::uint32_t> Page;
    int Width, Height;

    void Set(long x, long y, std::uint32_t colour) const {
        // Every drawing routine relies on this test for clipping. Without it an x just past the
        // right edge would land on the next row, and a negative y would become a huge index.
        if (x < 0 || y < 0 || x >= Width || y >= Height) return;
        Page[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)] = colour;
    }
    void Fill(long left, long top, long width, long height, std::uint32_t colour) const {
        for (long y = top; y < top + height; ++y)
            for (long x = left; x < left + width; ++x) Set(x, y, colour);
    }
};

void DrawRing(const Canvas& canvas, long cx, long cy, long inner, long outer, std::uint32_t colour) {
    for (long dy = -outer; dy <= outer; ++dy)
        for (long dx = -outer; dx <= outer; ++dx) {
            // Comparing squares avoids a root. With radii 10 and 14, offset (10, 0) gives 100 and
            // stays clear, (10, 1) gives 101 and is drawn, (14, 0) gives 196 and is the last one
            // drawn on that axis.
            const long d2 = dx * dx + dy * dy;
            if (d2 > inner * inner && d2 <= outer * outer) canvas.Set(cx + dx, cy + dy, colour);
        }
}

// The loops bound the outer side and the test cuts the hole. Unlike the ring, the inner size is
// itself drawn: 10 and 13 give a 27-pixel square around a 19-pixel hole.
void DrawSquare(const Canvas& canvas, long cx, long cy, long inner, long outer, std::uint32_t colour) {
    for (long dy = -outer; dy <= outer; ++dy)
        for (long dx = -outer; dx <= outer; ++dx)
            if (std::max(std::labs(dx), std::labs(dy)) >= inner) canvas.Set(cx + dx, cy + dy, colour);
}

void DrawWord(const Canvas& canvas, long left, long top, std::string_view word, std::uint32_t colour) {
    for (char letter : word) {
        for (const Glyph& glyph : Glyphs) {
            if (glyph.Letter != letter) continue;
            for (int row = 0; row < GlyphHeight; ++row)
                for (int column = 0; column < GlyphWidth; ++column)
                    if (glyph.Rows[row][column] == '#')
                        canvas.Fill(left + column * GlyphScale, top + row * GlyphScale, GlyphScale, GlyphScale, colour);
        }
        // Outside the glyph search, so a letter with no glyph still takes up its width.
        left += GlyphAdvance;
    }
}

void DrawLegend(const Canvas& canvas) {
    // The second fill, one pixel smaller on each side, leaves a one-pixel frame and blanks the
    // dots beneath the text.
    canvas.Fill(LegendLeft, LegendTop, LegendWidth, LegendHeight, WallMarkColour);
    canvas.Fill(LegendLeft + 1, LegendTop + 1, LegendWidth - 2, LegendHeight - 2, BackgroundColour);
    const long sampleX = LegendLeft + LegendPadding + LegendSampleSize / 2;
    const long textX = LegendLeft + LegendTextLeft;
    // Centres the text in its row: (20 - 14) / 2 = 3 pixels down.
    const long textDrop = (LegendRowHeight - GlyphHeight * GlyphScale) / 2;
    long rowTop = LegendTop + LegendPadding;
    DrawRing(canvas, sampleX, rowTop + LegendRowHeight / 2, SampleRingInner, SampleRingOuter, SourceColour);
    DrawWord(canvas, textX, rowTop + textDrop, "source", WallMarkColour);
    // From 14 to 38; the second row ends at 58, leaving the same 6 pixels of padding above the
    // box's end at 64.
    rowTop += LegendRowHeight + LegendRowGap;
    DrawSquare(canvas, sampleX, rowTop + LegendRowHeight / 2, SampleSquareInner, SampleSquareOuter, ListenerColour);
    DrawWord(canvas, textX, rowTop + textDrop, "listener", WallMarkColour);
}

// A room coordinate as the pixel a click there came from; far-off points are held far off the picture.
int PixelOf(double roomCoordinate, int maxPixel) {
    // Clamped while still a double, because converting a value outside int's range is undefined.
    return static_cast<int>(std::clamp(std::nearbyint(roomCoordinate * maxPixel), -100000.0, 100000.0));
}

}  // namespace

SlidePoints CurrentSlidePoints() {
    // Scaled by the last pixel index, not the size, so that coordinate 1.0 falls on the last
    // column or row.
    constexpr int maxX = SurfaceWidth - 1, maxY = SurfaceHeight - 1;
    return {PixelOf(Scene.SourceX, maxX), PixelOf(Scene.SourceY, maxY), PixelOf(Scene.ListenerX, maxX),
            PixelOf(Scene.ListenerY, maxY)};
}

// Draws in place, so a caller that needs the unmarked picture must pass a copy. Later steps cover
// earlier ones: where the two marks overlap, the listener's square wins.
void DrawSlideMarks(std::span<std::uint32_t> page, int width, int height, const SlidePoints& points) {
    const Canvas canvas{page, width, height};
    canvas.Fill(0, 0, width, WallMarkWidth, WallMarkColour);
    canvas.Fill(0, height - WallMarkWidth, width, WallMarkWidth, WallMarkColour);
    canvas.Fill(0, 0, WallMarkWidth, height, WallMarkColour);
    canvas.Fill(width - WallMarkWidth, 0, WallMarkWidth, height, WallMarkColour);
    DrawLegend(canvas);
    DrawRing(canvas, points.SourceX, points.SourceY, SourceRingInner, SourceRingOuter, SourceColour);
    DrawSquare(canvas, points.ListenerX, points.ListenerY, ListenerSquareInner, ListenerSquareOuter, ListenerColour);
}
