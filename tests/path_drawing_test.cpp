// The phase cycle and the dotted, folded paths: where every dot of a frame lands.
#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

std::pair<int, int> Key(int i, int j) { return {i, j}; }

void RecordPlot(std::int16_t x, std::int16_t y, std::uint32_t colour, void*) {
    Current->All.push_back({x, y, colour});
    Current->ByImage[{Scene.ImageI[Scene.ImageIndex], Scene.ImageJ[Scene.ImageIndex]}].push_back({x, y, colour});
}

void RecordSegment(double x0, double y0, double x1, double y1, void*) {
    Current->Segments[{Scene.ImageI[Scene.ImageIndex], Scene.ImageJ[Scene.ImageIndex]}].push_back({x0, y0, x1, y1, Scene.ImageIndex});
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
    for (int k = 0; k < 11; ++k) EXPECT_EQ(phases[11 + k], phases[k]) << "frame " << 12 + k << " repeats frame " << 1 + k;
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
    for (const CornerCase& c : {CornerCase{-1, -1, 0, 0}, CornerCase{1, 1, 799, 599}}) {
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
    const double sx = 799.0 / 799.0, sy = 300.0 / 599.0;
    FrameRecord frame = DrawFrame(sx, sy, 0.25, 0.75, 0.8);
    // I = 0 and I = 1 coincide at X = 1 and neither crosses a vertical line.
    EXPECT_EQ(frame.Segments[Key(0, 0)].size(), 1u);
    EXPECT_EQ(frame.Segments[Key(1, 0)].size(), 1u);
    // I = -1 sits at X = -1, in cell -2: two crossings, the first at the image itself (length 0 at the source).
    const auto& left = frame.Segments[Key(-1, 0)];
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].X0, left[0].X1);
    EXPECT_EQ(left[0].X0, 799.0);
    EXPECT_EQ(left[1].X1, 0.0) << "second crossing on the left wall";
    EXPECT_EQ(frame.ByImage[Key(0, 0)], frame.ByImage[Key(1, 0)]);
    for (const Plot& p : frame.All) ASSERT_TRUE(p.X >= 0 && p.X <= 799 && p.Y >= 0 && p.Y <= 599) << p.X << ", " << p.Y;
}

TEST(DrawImagePath, ListenerOnTheRightWallEndsAtItsOwnPoint) {
    FrameRecord frame = DrawFrame(0.3, 0.4, 1.0, 0.6, 0.8);
    // Images with 1 < X < 2 cross the line x = 1 last, at the listener itself.
    for (auto key : {std::pair{1, 0}, {1, 1}, {1, -1}}) {
        const auto& segments = frame.Segments[key];
        ASSERT_GE(segments.size(), 2u);
        const Segment& last = segments.back();
        EXPECT_LT(std::hypot(last.X1 - last.X0, last.Y1 - last.Y0), 1e-3)
            << "image (" << key.first << ", " << key.second << "): final segment from (" << last.X0 << ", " << last.Y0 << ")";
    }
}

TEST(DrawImagePath, BothOnTheBottomWallRunAlongTheLastRow) {
    const double y = 1.0;
    FrameRecord frame = DrawFrame(0.25, y, 0.75, y, 0.8);
    // Along y = 1 the path is walked like any other and its dots stay on the last pixel row.
    const auto& dots = frame.ByImage[Key(0, 0)];
    ASSERT_FALSE(dots.empty());
    for (const Plot& p : dots) EXPECT_EQ(p.Y, 599) << "dot at (" << p.X << ", " << p.Y << ")";
    for (const Plot& p : frame.All) ASSERT_TRUE(p.X >= 0 && p.X <= 799 && p.Y >= 0 && p.Y <= 599) << p.X << ", " << p.Y;
}

TEST(DrawImagePath, BothOnTheLeftWallDrawAStraightSegment) {
    FrameRecord frame = DrawFrame(0.0, 0.2, 0.0, 0.8, 0.8);
    // The vertical-line candidate is the image itself: every crossing falls on the start point.
    for (auto key : {std::pair{0, 0}, {-1, 0}}) {
        const auto& dots = frame.ByImage[key];
        ASSERT_FALSE(dots.empty());
        for (const Plot& p : dots) EXPECT_EQ(p.X, 0) << "image (" << key.first << ", " << key.second << ")";
    }
}

TEST(DrawReflectedPaths, ListenerOffTheSurfaceLosesOnlyTheDotsBeyondIt) {
    // A pointer far right of the window (the script may send any 16-bit position) must not trap.
    FreshScene();
    PlotRecorder recorder;
    Scene.SourceX = SourceDefaultX;
    Scene.SourceY = SourceDefaultY;
    Scene.ListenerX = 65535.0 / 799.0;
    Scene.ListenerY = 65535.0 / 599.0;
    RebuildImageTable();
    DrawReflectedPaths();
    ASSERT_FALSE(recorder.Plots.empty());
    const std::uint32_t* page = HeadlessPage(0);
    long lit = 0;
    for (int k = 0; k < 800 * 600; ++k) lit += page[k] != 0;
    EXPECT_GT(lit, 0);
}

}  // namespace
