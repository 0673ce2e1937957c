// The phase cycle and the dotted, folded paths: where every dot of a frame lands.
#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "geometry/reflection_math.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Segment {
    double X0, Y0, X1, Y1;
    int Image;
};

/// One frame's drawing, split by image table entry.
struct FrameRecord {
    std::vector<Plot> All;
    std::map<std::pair<int, int>, std::vector<Plot>> ByImage;  // keyed by lattice (i, j)
    std::map<std::pair<int, int>, std::vector<Segment>> Segments;
};

FrameRecord* Current = nullptr;
/// The lattice cell of the entry whose segment is being drawn, as the segment observer names it.
std::pair<int, int> CurrentImage;

std::pair<int, int> Key(int i, int j) { return {i, j}; }

void RecordPlot(std::int16_t x, std::int16_t y, std::uint32_t colour, void*) {
    Current->All.push_back({x, y, colour});
    Current->ByImage[CurrentImage].push_back({x, y, colour});
}

// Told of each segment before its dots: the dots that follow belong to its entry.
void RecordSegment(std::int32_t entry, double x0, double y0, double x1, double y1, double, void*) {
    CurrentImage = {Scene.ImageI[entry], Scene.ImageJ[entry]};
    Current->Segments[CurrentImage].push_back({x0, y0, x1, y1, entry});
}

/// Rebuilds the table and draws one frame with the phase starting from `phase`.
FrameRecord DrawFrame(double sx, double sy, double lx, double ly, double phase = 0.0) {
    FreshScene();
    Scene.SourceX = sx;
    Scene.SourceY = sy;
    Scene.ListenerX = lx;
    Scene.ListenerY = ly;
    Scene.Phase = phase;
    FrameRecord record;
    Current = &record;
    HeadlessSetPlotHook(&RecordPlot, nullptr);
    ObservePathSegments(&RecordSegment, nullptr);
    RebuildImageTable();
    DrawReflectedPaths();
    HeadlessSetPlotHook(nullptr, nullptr);
    ObservePathSegments(nullptr, nullptr);
    Current = nullptr;
    return record;
}

/// One coordinate of image cell `index`, worked out here rather than asked of the code under test:
/// translated in even cells, mirrored in odd ones, the sum rounded once.
double ExpectedImageCoordinate(int index, double s) {
    return index % 2 == 0 ? static_cast<double>(index) + s : static_cast<double>(index + 1) - s;
}

/// An unfolded coordinate reflected back into [0, 1], by the exact remainder.
double ExpectedFold(double x) {
    const double r = std::fmod(std::fabs(x), 2.0);
    return r >= 1.0 ? 2.0 - r : r;
}

/// Room units to pixels as the drawing scales them: the product at the 64-bit significand, stored.
double ToPixels(double room, int largest) { return static_cast<double>(static_cast<Extended>(room) * largest); }

/// The dots of a path through `corners` (pixels): one at every distance phase, phase + 8, ... below
/// the total length, each placed on the segment that holds it and rounded to the nearest pixel.
std::vector<Plot> ExpectedDots(const std::vector<std::pair<double, double>>& corners, double phase) {
    std::vector<double> startsAt = {0.0};
    for (std::size_t k = 1; k < corners.size(); ++k)
        startsAt.push_back(startsAt.back() + std::hypot(corners[k].first - corners[k - 1].first,
                                                        corners[k].second - corners[k - 1].second));
    std::vector<Plot> dots;
    for (int n = 0;; ++n) {
        const double t = phase + 8.0 * n;
        if (!(t < startsAt.back())) break;
        std::size_t k = 1;
        while (startsAt[k] <= t) ++k;
        const double along = (t - startsAt[k - 1]) / (startsAt[k] - startsAt[k - 1]);
        const auto [x0, y0] = corners[k - 1];
        const auto [x1, y1] = corners[k];
        dots.push_back({static_cast<std::int16_t>(std::nearbyint(x0 + (x1 - x0) * along)),
                        static_cast<std::int16_t>(std::nearbyint(y0 + (y1 - y0) * along)), DotColour});
    }
    return dots;
}

TEST(AdvancePhase, ElevenFramesPerCycle) {
    Scene = SceneState{};
    const double largestBelowEight = std::nextafter(8.0, 0.0);
    std::vector<double> phases;
    for (int frame = 1; frame <= 23; ++frame) {
        AdvancePhase();
        phases.push_back(Scene.Phase);
    }
    EXPECT_EQ(Scene.DotSpacing, 8);
    EXPECT_EQ(phases[0], 0.8);
    // Sums with the extended step, each stored as a double: a double step would give 2.4000000000000004
    // and exactly 4 here.
    EXPECT_EQ(phases[2], 2.4);
    EXPECT_EQ(phases[4], std::nextafter(4.0, 0.0));
    EXPECT_EQ(phases[9], largestBelowEight) << "tenth phase";
    EXPECT_EQ(phases[10], 0.0) << "eleventh phase wraps";
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(phases[11 + k], phases[k]) << "frame " << 12 + k << " repeats frame " << 1 + k;
    for (int k = 1; k < 10; ++k) EXPECT_GT(phases[k], phases[k - 1]);

    // 7.2 + 0.8 rounds to exactly 8: equal to the spacing is not above it, so it is kept.
    Scene.Phase = 7.2;
    AdvancePhase();
    EXPECT_EQ(Scene.Phase, 8.0);
    Scene.Phase = 7.5;
    AdvancePhase();
    EXPECT_EQ(Scene.Phase, 0.0) << "8.3 exceeds the spacing";
}

TEST(DrawReflectedPaths, FirstFrameAtTheDefaults) {
    FrameRecord frame = DrawFrame(SourceDefaultX, SourceDefaultY, ListenerDefaultX, ListenerDefaultY);
    EXPECT_EQ(frame.All.size(), 4260u);
    for (const Plot& p : frame.All) ASSERT_EQ(p.Colour, DotColour);

    // The direct path comes first in the table and carries 42 dots.
    const std::vector<Plot>& direct = frame.ByImage[Key(0, 0)];
    ASSERT_EQ(direct.size(), 42u);
    EXPECT_EQ(frame.All[0], (Plot{267, 200, DotColour}));
    EXPECT_EQ(direct[0], (Plot{267, 200, DotColour}));
    EXPECT_EQ(direct[1], (Plot{273, 205, DotColour}));
    EXPECT_EQ(direct[2], (Plot{280, 210, DotColour}));
    EXPECT_EQ(direct[41], (Plot{529, 397, DotColour}));
    ASSERT_EQ(frame.Segments[Key(0, 0)].size(), 1u);
}

TEST(DrawReflectedPaths, CornerPathsTurnAtTheCornerPixel) {
    // The path runs from the source to the corner pixel and from there to the listener.
    FrameRecord frame = DrawFrame(SourceDefaultX, SourceDefaultY, ListenerDefaultX, ListenerDefaultY);
    struct CornerCase {
        int I, J;
        double CornerX, CornerY;
    };
    for (const CornerCase& c : {CornerCase{-1, -1, 0, 0}, CornerCase{1, 1, LastColumn, LastRow}}) {
        const auto& segments = frame.Segments[{c.I, c.J}];
        // A tie takes the horizontal line, then the vertical line at the same point: a segment of length 0.
        ASSERT_EQ(segments.size(), 3u) << "image (" << c.I << ", " << c.J << ")";
        EXPECT_EQ(segments[0].X1, c.CornerX);
        EXPECT_EQ(segments[0].Y1, c.CornerY);
        EXPECT_EQ(segments[1].X0, segments[1].X1);
        EXPECT_EQ(segments[1].Y0, segments[1].Y1);
        const auto& dots = frame.ByImage[{c.I, c.J}];
        EXPECT_EQ(dots.size(), 125u) << "image (" << c.I << ", " << c.J << ")";
    }
}

TEST(DrawReflectedPaths, SourceOnTheListenerGivesTheDirectPathNoDot) {
    FrameRecord frame = DrawFrame(0.5, 0.5, 0.5, 0.5);
    EXPECT_EQ(frame.ByImage.count(Key(0, 0)), 0u) << "the direct path has length 0";
    // Every echo leaves the source and comes back to it, so each gets dots.
    EXPECT_EQ(frame.ByImage.size(), 24u);
}

TEST(DrawDottedSegment, CarriesTheSpacingAcrossSegments) {
    FreshScene();
    Current = nullptr;
    PlotRecorder recorder;
    Scene.DotSpacing = 8;
    Scene.DotOffset = 3.0;
    // A zero-length segment draws nothing and leaves the offset alone.
    DrawDottedSegment(10, 10, 10, 10);
    EXPECT_TRUE(recorder.Plots.empty());
    EXPECT_EQ(Scene.DotOffset, 3.0);
    // 3 and 11 fall on a segment of length 11? Only 3 does (11 is its end, not below it).
    DrawDottedSegment(0, 0, 11, 0);
    ASSERT_EQ(recorder.Plots.size(), 1u);
    EXPECT_EQ(recorder.Plots[0], (Plot{3, 0, DotColour}));
    EXPECT_EQ(Scene.DotOffset, 0.0);
    // The dot that fell on the end is drawn once, as the first dot of the next segment.
    DrawDottedSegment(11, 0, 11, 20);
    ASSERT_EQ(recorder.Plots.size(), 4u);
    EXPECT_EQ(recorder.Plots[1], (Plot{11, 0, DotColour}));
    EXPECT_EQ(recorder.Plots[2], (Plot{11, 8, DotColour}));
    EXPECT_EQ(recorder.Plots[3], (Plot{11, 16, DotColour}));
    EXPECT_EQ(Scene.DotOffset, 4.0);
}

TEST(DrawImagePath, SourceOnTheRightWall) {
    // The pointer in the last column puts the source at x = 1 exactly.
    const double sx = LastColumn / PixelsPerRoomX, sy = 300.0 / PixelsPerRoomY;
    FrameRecord frame = DrawFrame(sx, sy, 0.25, 0.75, 0.8);
    // I = 0 and I = 1 coincide at X = 1 and neither crosses a vertical line.
    EXPECT_EQ(frame.Segments[Key(0, 0)].size(), 1u);
    EXPECT_EQ(frame.Segments[Key(1, 0)].size(), 1u);
    // I = -1 sits at X = -1, in cell -2: two crossings, the first at the image itself (length 0 at the source).
    const auto& left = frame.Segments[Key(-1, 0)];
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].X0, left[0].X1);
    EXPECT_EQ(left[0].X0, LastColumn);
    EXPECT_EQ(left[1].X1, 0.0) << "second crossing on the left wall";
    EXPECT_EQ(frame.ByImage[Key(0, 0)], frame.ByImage[Key(1, 0)]);
    for (const Plot& p : frame.All)
        ASSERT_TRUE(p.X >= 0 && p.X <= LastColumn && p.Y >= 0 && p.Y <= LastRow) << p.X << ", " << p.Y;
}

TEST(DrawImagePath, ListenerOnTheRightWallEndsAtItsOwnPoint) {
    FrameRecord frame = DrawFrame(0.3, 0.4, 1.0, 0.6, 0.8);
    // Images with 1 < X < 2 cross the line x = 1 last, at the listener itself.
    for (auto key : {std::pair{1, 0}, {1, 1}, {1, -1}}) {
        const auto& segments = frame.Segments[key];
        ASSERT_GE(segments.size(), 2u);
        const Segment& last = segments.back();
        EXPECT_LT(std::hypot(last.X1 - last.X0, last.Y1 - last.Y0), 1e-3)
            << "image (" << key.first << ", " << key.second << "): final segment from (" << last.X0 << ", " << last.Y0
            << ")";
    }
}

TEST(DrawImagePath, BothOnOneWallWalkAlongItAndTurnAtTheCorner) {
    // Along the bottom or the right wall the path is walked like any other: the first line to cross
    // lies one unit from the image, so the image one cell over runs out to the corner pixel along the
    // wall's pixel line and comes back to the listener. Along the left wall the vertical-line candidate
    // is the image itself: every crossing falls on the start point and no path turns. On every wall
    // the image in the next cell across it sits on the source and draws the direct path's dots again.
    struct WallCase {
        const char* Wall;
        double Sx, Sy, Lx, Ly;
        double Phase;              // the phase the frame starts from; it draws at the next one
        bool AlongRow;             // the wall is a pixel row, else a pixel column
        int WallLine;              // that row or column
        std::size_t DirectDots;    // the direct path's length over 8, from the phase
        Plot FirstDirect;          // its first dot, worked out by hand
        std::pair<int, int> Twin;  // the image on the source
        bool Turns;                // the paths turn at the walls, and image (I, J) at the corner
        int I, J;
        double CornerX, CornerY;
        std::size_t Dots;  // its unfolded length over 8, from the phase
    };
    // Bottom: 199.75 to 599.25 along row 599, 399.5 pixels, 50 dots from 0.8; the corner walk out to
    // 799 and back, 799 pixels, 100 dots (75 out, 25 back).
    // Right: 149.75 to 449.25 down column 799, 299.5 pixels, 38 dots; out to 599 and back up, 599
    // pixels, 75 dots (57 out, 18 back).
    // Left: 119.8 to 479.2 down column 0, 359.4 pixels, 45 dots from 1.6 at rows 121, 129, ..., 473.
    const WallCase cases[] = {
        {"bottom",
         0.25,
         1.0,
         0.75,
         1.0,
         0.0,
         true,
         LastRow,
         50,
         {201, LastRow, DotColour},
         {0, 1},
         true,
         1,
         0,
         LastColumn,
         LastRow,
         100},
        {"right",
         1.0,
         0.25,
         1.0,
         0.75,
         0.0,
         false,
         LastColumn,
         38,
         {LastColumn, 151, DotColour},
         {1, 0},
         true,
         0,
         1,
         LastColumn,
         LastRow,
         75},
        {"left", 0.0, 0.2, 0.0, 0.8, 0.8, false, 0, 45, {0, 121, DotColour}, {-1, 0}, false, 0, 0, 0, 0, 0},
    };
    for (const WallCase& c : cases) {
        FrameRecord frame = DrawFrame(c.Sx, c.Sy, c.Lx, c.Ly, c.Phase);
        const std::string where = std::string(c.Wall) + " wall, source (" + std::to_string(c.Sx) + ", " +
                                  std::to_string(c.Sy) + "), listener (" + std::to_string(c.Lx) + ", " +
                                  std::to_string(c.Ly) + ")";
        const double phase = Scene.Phase;
        const std::pair<double, double> source = {ToPixels(c.Sx, LastColumn), ToPixels(c.Sy, LastRow)};
        const std::pair<double, double> listener = {ToPixels(c.Lx, LastColumn), ToPixels(c.Ly, LastRow)};

        // The direct path stays on the wall's pixel line, and its twin draws the same dots.
        const std::vector<Plot> straight = ExpectedDots({source, listener}, phase);
        ASSERT_EQ(straight.size(), c.DirectDots) << where;
        EXPECT_EQ(straight.front(), c.FirstDirect) << where << ": " << FirstDifference(straight, {c.FirstDirect});
        for (std::pair<int, int> key : {std::pair{0, 0}, c.Twin}) {
            const std::string image =
                where + ", image (" + std::to_string(key.first) + ", " + std::to_string(key.second) + ")";
            const auto& dots = frame.ByImage[key];
            for (const Plot& p : dots)
                EXPECT_EQ(c.AlongRow ? p.Y : p.X, c.WallLine) << image << ": dot at (" << p.X << ", " << p.Y << ")";
            EXPECT_EQ(dots, straight) << image << ": " << FirstDifference(dots, straight);
            const auto& segments = frame.Segments[key];
            ASSERT_FALSE(segments.empty()) << image;
            EXPECT_TRUE(segments.front().X0 == source.first && segments.front().Y0 == source.second)
                << image << ": starts at (" << segments.front().X0 << ", " << segments.front().Y0 << ")";
            EXPECT_TRUE(segments.back().X1 == listener.first && segments.back().Y1 == listener.second)
                << image << ": ends at (" << segments.back().X1 << ", " << segments.back().Y1 << ")";
        }

        if (!c.Turns) continue;
        // Every path carries its unfolded length in dots, the corner walks included.
        std::size_t total = 0;
        for (int j = -ImageRange; j <= ImageRange; ++j) {
            for (int i = -ImageRange; i <= ImageRange; ++i) {
                if (std::abs(i) + std::abs(j) > ImageRange) continue;
                const double length = std::hypot((ExpectedImageCoordinate(i, c.Sx) - c.Lx) * PixelsPerRoomX,
                                                 (ExpectedImageCoordinate(j, c.Sy) - c.Ly) * PixelsPerRoomY);
                const auto expected = static_cast<std::size_t>(std::ceil((length - phase) / 8.0));
                total += expected;
                EXPECT_EQ(frame.ByImage[Key(i, j)].size(), expected)
                    << where << ", image (" << i << ", " << j << "): length " << length;
            }
        }
        EXPECT_EQ(frame.All.size(), total) << where;

        // The corner walk dot by dot: out along the wall to the corner pixel, then back.
        const auto& segments = frame.Segments[Key(c.I, c.J)];
        ASSERT_EQ(segments.size(), 2u) << where << ", image (" << c.I << ", " << c.J << ")";
        EXPECT_EQ(segments[0].X1, c.CornerX) << where;
        EXPECT_EQ(segments[0].Y1, c.CornerY) << where;
        const std::vector<Plot> expected = ExpectedDots({source, {c.CornerX, c.CornerY}, listener}, phase);
        ASSERT_EQ(expected.size(), c.Dots) << where;
        const auto& dots = frame.ByImage[Key(c.I, c.J)];
        EXPECT_EQ(dots, expected) << where << ", image (" << c.I << ", " << c.J
                                  << "): " << FirstDifference(dots, expected);

        for (const Plot& p : frame.All)
            ASSERT_TRUE(p.X >= 0 && p.X <= LastColumn && p.Y >= 0 && p.Y <= LastRow)
                << where << ": " << p.X << ", " << p.Y;
    }
}

TEST(DrawReflectedPaths, ListenerOffTheSurfaceLosesOnlyTheDotsBeyondIt) {
    // The pointer right of or below the window (the script may send any 16-bit position) gives a
    // listener outside the room. Only its own point is used unfolded: every path's last segment runs
    // from a wall to that point off the surface, and must not trap.
    struct OffCase {
        int PixelX, PixelY;
        bool NextCell;  // the listener lies in a room next to this one: the direct path is one straight line
    };
    for (const OffCase& c : {OffCase{1000, 300, true}, OffCase{300, 700, true}, OffCase{65535, 65535, false}}) {
        const double lx = c.PixelX / PixelsPerRoomX, ly = c.PixelY / PixelsPerRoomY;
        FrameRecord frame = DrawFrame(SourceDefaultX, SourceDefaultY, lx, ly);
        const std::string where =
            "listener pointer (" + std::to_string(c.PixelX) + ", " + std::to_string(c.PixelY) + ")";
        const double endX = ToPixels(lx, LastColumn), endY = ToPixels(ly, LastRow);
        ASSERT_EQ(frame.Segments.size(), 25u) << where;
        for (const auto& [key, segments] : frame.Segments) {
            const Segment& last = segments.back();
            EXPECT_TRUE(last.X1 == endX && last.Y1 == endY)
                << where << ", image (" << key.first << ", " << key.second << "): path ends at (" << last.X1 << ", "
                << last.Y1 << "), expected (" << endX << ", " << endY << ")";
        }
        if (c.NextCell) {
            // The direct path crosses the wall between the two rooms without turning, so it runs
            // straight to that point; its dots beyond the surface are still handed over.
            const std::vector<Plot> expected = ExpectedDots(
                {{ToPixels(SourceDefaultX, LastColumn), ToPixels(SourceDefaultY, LastRow)}, {endX, endY}}, Scene.Phase);
            const auto& direct = frame.ByImage[Key(0, 0)];
            EXPECT_EQ(direct, expected) << where << ": " << FirstDifference(direct, expected);
            EXPECT_TRUE(expected.back().X > LastColumn || expected.back().Y > LastRow) << where;
        }

        const std::uint32_t* page = HeadlessPage(0);
        long lit = 0;
        for (int k = 0; k < SurfacePixels; ++k) lit += page[k] != 0;
        EXPECT_GT(lit, 0) << where;
    }
}

TEST(DrawImagePath, StartsAtTheFoldedImageNotACopyOfTheSource) {
    // Folding the image back gives the source to within the last bit of a double, and sometimes just
    // that bit off (2 + s, say, loses the low bits of s). The path starts at the folded point: over
    // every pixel column (and a row with each) the first segment must start there exactly.
    FreshScene();
    FrameRecord record;
    Current = &record;
    ObservePathSegments(&RecordSegment, nullptr);
    Scene.DotSpacing = DotSpacingValue;
    Scene.ListenerX = 0.5;
    Scene.ListenerY = 0.5;
    int copyWouldDifferX = 0, copyWouldDifferY = 0;
    for (int column = 0; column <= LastColumn; ++column) {
        const int row = column % SurfaceHeight;
        Scene.SourceX = column / PixelsPerRoomX;
        Scene.SourceY = row / PixelsPerRoomY;
        for (int j = -3; j <= 3; ++j) {
            for (int i = -3; i <= 3; ++i) {
                if (std::abs(i) + std::abs(j) > 3) continue;
                const double startX = ToPixels(ExpectedFold(ExpectedImageCoordinate(i, Scene.SourceX)), LastColumn);
                const double startY = ToPixels(ExpectedFold(ExpectedImageCoordinate(j, Scene.SourceY)), LastRow);
                copyWouldDifferX += startX != ToPixels(Scene.SourceX, LastColumn);
                copyWouldDifferY += startY != ToPixels(Scene.SourceY, LastRow);
                record.Segments.clear();
                Scene.Phase = 0.8;
                DrawImagePath(i, j);
                const Segment& first = record.Segments.begin()->second.front();
                ASSERT_TRUE(first.X0 == startX && first.Y0 == startY)
                    << "source pixel (" << column << ", " << row << "), image (" << i << ", " << j << "): starts at ("
                    << first.X0 << ", " << first.Y0 << "), expected (" << startX << ", " << startY << ")";
            }
        }
    }
    ObservePathSegments(nullptr, nullptr);
    Current = nullptr;
    // The sweep must reach positions where a copied start would be off in the last bit.
    EXPECT_GT(copyWouldDifferX, 0);
    EXPECT_GT(copyWouldDifferY, 0);
}

/// A frame as a plain walk draws it: one path after the other, each segment measured and then dotted
/// at once, every real at the 64-bit significand and stored as a double, every dot converted with
/// RoundToInteger. The table and the small lattice operations are the core's own; what is checked is the
/// walk, the measuring, the dots and their order.
struct PlainFrame {
    std::vector<Plot> Plots;
    std::vector<Segment> Segments;  // Image holds the table entry
};

void PlainSegment(PlainFrame& frame, int entry, double x0, double y0, double x1, double y1, double& offset) {
    const Extended dx = static_cast<Extended>(x1) - x0, dy = static_cast<Extended>(y1) - y0;
    const double d = static_cast<double>(Sqrt(dx * dx + dy * dy));
    frame.Segments.push_back({x0, y0, x1, y1, entry});
    if (d == 0.0) return;
    const double q = static_cast<double>(Extended(1.0) / d);
    const double ux = static_cast<double>(dx * q), uy = static_cast<double>(dy * q);
    for (; offset < d; offset = static_cast<double>(static_cast<Extended>(offset) + 8))
        frame.Plots.push_back({static_cast<std::int16_t>(RoundToInteger(static_cast<Extended>(offset) * ux + x0)),
                               static_cast<std::int16_t>(RoundToInteger(static_cast<Extended>(offset) * uy + y0)),
                               DotColour});
    offset = static_cast<double>(static_cast<Extended>(offset) - d);
}

/// The dots one segment draws in a fresh scene, the first `offset` pixels from its start; the scene
/// keeps the offset left for the next segment.
std::vector<Plot> SegmentDots(double x0, double y0, double x1, double y1, double offset) {
    FreshScene();
    PlotRecorder recorder;
    Scene.DotSpacing = DotSpacingValue;
    Scene.DotOffset = offset;
    DrawDottedSegment(x0, y0, x1, y1);
    return recorder.Plots;
}

// Every dot is placed and every offset advanced as one expression at the 64-bit significand, stored
// as a double: here worked out dot by dot with Extended and RoundToInteger, and set against long
// segments, segments whose dots lie on halves, segments too far off to be placed in double, and first offsets where adding 8 in plain double would
// round otherwise: 2^-50 + 2^-64 plus 8 rounds once to 8 + 2^-49 but twice to 8, and along a unit
// step from x = 0.5 the second dot then lands on the tie 8.5, which goes to 8, not 9.
TEST(DrawDottedSegment, EveryDotAndTheOffsetLeftAreTheOneAtATimeExtendedValues) {
    struct SegmentCase {
        double X0, Y0, X1, Y1, Offset;
    };
    const SegmentCase cases[] = {
        {266.33333333333331, 199.66666666666666, 532.66666666666663, 399.33333333333331, 0.8},
        {0.3, 0.7, 65535.0, 599.0, 7.9999999999999991},
        {799.0, 12.25, 0.0, 598.5, 0.0},
        {10.0, 10.0, 500.0, 300.0, 0x1p-50 + 0x1p-64},
        {0.5, 0.0, 20.5, 0.0, 0x1p-50 + 0x1p-64},
        {10.0, 10.0, 500.0, 300.0, 0x1p-8},
        {10.0, 10.0, 500.0, 300.0, 0x1p-7},
        {123.5, 0.5, 123.5, 400.5, 0x1p-60},
        {399.5, 299.5, 0.0, 299.5, 0.0},
        // Starts beyond 2^20 pixels, or longer than 2^20: a double conversion would be invalid here
        // (and trap), or the double value too far from the extended one.
        {0x1p33 + 0.5, 100.0, 0x1p33 + 60.0, 140.0, 0.5},
        {3.0, -0x1p40, 50.0, -0x1p40 + 33.0, 1.0},
        {0.0, 0.0, 0x1p20 + 17.0, 3.0, 0x1p20 - 4.0},
    };
    for (const SegmentCase& c : cases) {
        const std::vector<Plot> dots = SegmentDots(c.X0, c.Y0, c.X1, c.Y1, c.Offset);
        // Measured, directed and dotted here, one operation at a time.
        PlainFrame plain;
        double left = c.Offset;
        PlainSegment(plain, 0, c.X0, c.Y0, c.X1, c.Y1, left);
        const std::vector<Plot>& expected = plain.Plots;
        const std::string where = "segment (" + std::to_string(c.X0) + ", " + std::to_string(c.Y0) + ") to (" +
                                  std::to_string(c.X1) + ", " + std::to_string(c.Y1) + "), first offset " +
                                  std::to_string(c.Offset);
        EXPECT_EQ(dots, expected) << where << ": " << FirstDifference(dots, expected);
        EXPECT_EQ(Scene.DotOffset, left) << where << ": offset left for the next segment";
    }
}

/// The frame of the table in Scene, drawn at `phase`.
PlainFrame PlainWalk(double phase) {
    PlainFrame frame;
    const double lx = Scene.ListenerX, ly = Scene.ListenerY;
    for (int entry = 0; entry < Scene.ImageCount; ++entry) {
        const double x = ImageCoordinate(Scene.ImageI[entry], Scene.SourceX);
        const double y = ImageCoordinate(Scene.ImageJ[entry], Scene.SourceY);
        double px = ToPixels(FoldToRoom(x), LastColumn), py = ToPixels(FoldToRoom(y), LastRow);
        double gx = FloorOf(x) + (lx > x ? 1.0 : 0.0), gy = FloorOf(y) + (ly > y ? 1.0 : 0.0);
        const double sx = SignOf(lx - x), sy = SignOf(ly - y);
        long long crossings = RoundToInteger(Abs(static_cast<Extended>(FloorOf(lx)) - FloorOf(x)) +
                                             Abs(static_cast<Extended>(FloorOf(ly)) - FloorOf(y)));
        const double m =
            x != lx ? static_cast<double>((static_cast<Extended>(ly) - y) / (static_cast<Extended>(lx) - x)) : 1.0e10;
        const double n =
            y != ly ? static_cast<double>((static_cast<Extended>(lx) - x) / (static_cast<Extended>(ly) - y)) : 1.0e10;
        double offset = phase;
        for (; crossings > 0; --crossings) {
            const double vx = gx, vy = static_cast<double>(y + (static_cast<Extended>(gx) - x) * m);
            const double hx = static_cast<double>(x + (static_cast<Extended>(gy) - y) * n), hy = gy;
            const Extended dV = Abs(static_cast<Extended>(vx) - x) + Abs(static_cast<Extended>(vy) - y);
            const Extended dH = Abs(static_cast<Extended>(hx) - x) + Abs(static_cast<Extended>(hy) - y);
            double cx = hx, cy = hy;
            if (dH > dV) {
                cx = vx;
                cy = vy;
                gx += sx;
            } else {
                gy += sy;
            }
            cx = ToPixels(FoldToRoom(cx), LastColumn);
            cy = ToPixels(FoldToRoom(cy), LastRow);
            PlainSegment(frame, entry, px, py, cx, cy, offset);
            px = cx;
            py = cy;
        }
        PlainSegment(frame, entry, px, py, ToPixels(lx, LastColumn), ToPixels(ly, LastRow), offset);
    }
    return frame;
}

std::vector<Segment>* WalkedSegments = nullptr;

void CollectWalkedSegment(std::int32_t entry, double x0, double y0, double x1, double y1, double, void*) {
    WalkedSegments->push_back({x0, y0, x1, y1, entry});
}

// Whole frames against the plain walk, PlotPixel call by PlotPixel call and segment by segment,
// with the entry each segment is drawn for: random pointer positions in the room, points on the
// walls and in the corners, and points far off the surface, whose paths cross a hundred lines or
// more each, so that a frame holds more segments than the drawing keeps back at once.
TEST(DrawReflectedPaths, EveryFrameIsThePlainWalkDotForDot) {
    struct Placement {
        int Sx, Sy, Lx, Ly;
    };
    std::vector<Placement> placements = {
        {266, 200, 533, 399},      {LastColumn, LastRow, 0, 0},
        {0, 0, 0, LastRow},        {LastColumn, 300, LastColumn, 300},
        {400, 300, 400, 300},      {1, 1, 798, 598},
        {266, 200, 65535, 65535},  {65535, 0, 300, 300},
        {40000, 65535, 65535, 12}, {0, LastRow, LastColumn, 0},
    };
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> column(0, LastColumn), row(0, LastRow);
    for (int k = 0; k < 300; ++k) placements.push_back({column(random), row(random), column(random), row(random)});

    std::vector<Segment> walked;
    WalkedSegments = &walked;
    for (const Placement& c : placements) {
        FreshScene();
        Scene.SourceX = c.Sx / PixelsPerRoomX;
        Scene.SourceY = c.Sy / PixelsPerRoomY;
        Scene.ListenerX = c.Lx / PixelsPerRoomX;
        Scene.ListenerY = c.Ly / PixelsPerRoomY;
        RebuildImageTable();
        for (const double phase : {0.0, 0.8, 7.9999999999999991}) {
            Scene.Phase = phase;
            walked.clear();
            PlotRecorder recorder;
            ObservePathSegments(&CollectWalkedSegment, nullptr);
            DrawReflectedPaths();
            ObservePathSegments(nullptr, nullptr);
            // The frame's own phase, as it advanced it.
            const PlainFrame expected = PlainWalk(Scene.Phase);
            const std::string where = "source pixel (" + std::to_string(c.Sx) + ", " + std::to_string(c.Sy) +
                                      "), listener pixel (" + std::to_string(c.Lx) + ", " + std::to_string(c.Ly) +
                                      "), phase " + std::to_string(Scene.Phase);
            ASSERT_TRUE(recorder.Plots == expected.Plots)
                << where << ": " << FirstDifference(recorder.Plots, expected.Plots);
            ASSERT_EQ(walked.size(), expected.Segments.size()) << where;
            for (std::size_t s = 0; s < walked.size(); ++s) {
                const Segment& a = walked[s];
                const Segment& e = expected.Segments[s];
                ASSERT_TRUE(a.Image == e.Image && a.X0 == e.X0 && a.Y0 == e.Y0 && a.X1 == e.X1 && a.Y1 == e.Y1)
                    << where << ": segment " << s << " of entry " << a.Image << " from (" << a.X0 << ", " << a.Y0
                    << ") to (" << a.X1 << ", " << a.Y1 << "), expected entry " << e.Image << " from (" << e.X0 << ", "
                    << e.Y0 << ") to (" << e.X1 << ", " << e.Y1 << ")";
            }
            EXPECT_EQ(Scene.ImageIndex, Scene.ImageCount) << where;
        }
    }
    WalkedSegments = nullptr;
}

}  // namespace
