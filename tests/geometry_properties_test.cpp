// Properties of the images and paths over thousands of random positions in the room.
#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "geometry/reflection_math.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

/// Folded length against the straight unfolded line, pixels: a few units in the last place of
/// lengths below about 3,000 pixels summed over at most five segments.
constexpr double LengthTolerance = 1e-9;
/// How far a reflection point may sit from its wall, pixels (rounding in the last bits of a double).
constexpr double WallTolerance = 1e-9;
/// Random placements tried.
constexpr int Rounds = 3000;
/// Paths whose dot count may go unchecked: a length within 1e-6 of a dot's distance has a chance of
/// about 2.5e-7 under a random phase, so the 75,000 paths expect none; ten would mean the rule skips
/// far more than rounding calls for (a margin of 1e-3 would skip about nineteen).
constexpr int MostNearBoundaryPaths = 10;

struct PathLog {
    double Length = 0;
    int Segments = 0;
    int Dots = 0;
    std::vector<std::pair<double, double>> Ends;
};

PathLog Paths[ImageTableSize];
bool DotOffSurface = false;
/// The entry whose segment is being drawn: the dots that follow a segment belong to its entry.
std::int32_t DrawnEntry = 0;

void OnSegment(std::int32_t entry, double x0, double y0, double x1, double y1, double, void*) {
    DrawnEntry = entry;
    PathLog& p = Paths[entry];
    p.Length += std::hypot(x1 - x0, y1 - y0);
    ++p.Segments;
    p.Ends.push_back({x1, y1});
}

void OnPlot(std::int16_t x, std::int16_t y, std::uint32_t, void*) {
    ++Paths[DrawnEntry].Dots;
    if (x < 0 || x > LastColumn || y < 0 || y > LastRow) DotOffSurface = true;
}

/// A pixel position as the mouse gives it, so that points fall on the pixel grid as in use.
double PixelCoordinate(std::mt19937& random, int largest) {
    return static_cast<double>(std::uniform_int_distribution<int>(0, largest)(random)) / largest;
}

TEST(GeometryProperties, RandomPositionsInTheRoom) {
    std::mt19937 random(20261211);
    HeadlessReset();
    HeadlessSetPlotHook(&OnPlot, nullptr);
    ObservePathSegments(&OnSegment, nullptr);
    int nearBoundaryPaths = 0;
    for (int round = 0; round < Rounds; ++round) {
        Scene = SceneState{};
        // Every fifth case puts the source strictly inside and the listener on a wall or corner.
        Scene.SourceX = std::max(PixelCoordinate(random, LastColumn), 1.0 / LastColumn);
        Scene.SourceY = std::max(PixelCoordinate(random, LastRow), 1.0 / LastRow);
        Scene.SourceX = std::min(Scene.SourceX, (LastColumn - 1.0) / LastColumn);
        Scene.SourceY = std::min(Scene.SourceY, (LastRow - 1.0) / LastRow);
        Scene.ListenerX = PixelCoordinate(random, LastColumn);
        Scene.ListenerY = PixelCoordinate(random, LastRow);
        if (round % 5 == 0) Scene.ListenerX = round % 2 ? 1.0 : 0.0;
        if (round % 10 == 0) Scene.ListenerY = round % 4 ? 1.0 : 0.0;
        Scene.Phase = std::uniform_real_distribution<double>(0.0, 8.0)(random);
        for (PathLog& p : Paths) p = PathLog{};
        DotOffSurface = false;

        RebuildImageTable();
        const std::string where = "source (" + std::to_string(Scene.SourceX * LastColumn) + ", " +
                                  std::to_string(Scene.SourceY * LastRow) + ") listener (" +
                                  std::to_string(Scene.ListenerX * LastColumn) + ", " +
                                  std::to_string(Scene.ListenerY * LastRow) + ")";
        ASSERT_EQ(Scene.ImageCount, ImageTableSize) << where;
        int perOrder[4] = {};
        for (int k = 0; k < ImageTableSize; ++k) {
            int order = std::abs(Scene.ImageI[k]) + std::abs(Scene.ImageJ[k]);
            ASSERT_LE(order, 3) << where;
            ++perOrder[order];
            if (k > 0) {
                ASSERT_GE(Scene.Weight[k - 1], Scene.Weight[k]) << where << ": entry " << k;
            }
        }
        ASSERT_EQ(perOrder[0], 1) << where;
        ASSERT_EQ(perOrder[1], 4) << where;
        ASSERT_EQ(perOrder[2], 8) << where;
        ASSERT_EQ(perOrder[3], 12) << where;

        DrawReflectedPaths();
        ASSERT_FALSE(DotOffSurface) << where;
        for (int k = 0; k < ImageTableSize; ++k) {
            const PathLog& p = Paths[k];
            const int i = Scene.ImageI[k], j = Scene.ImageJ[k];
            const double dx = (ImageCoordinate(i, Scene.SourceX) - Scene.ListenerX) * LastColumn;
            const double dy = (ImageCoordinate(j, Scene.SourceY) - Scene.ListenerY) * LastRow;
            const double straight = std::hypot(dx, dy);
            ASSERT_NEAR(p.Length, straight, LengthTolerance) << where << ": image (" << i << ", " << j << ")";
            // One segment per wall crossing, plus the last one to the listener.
            ASSERT_EQ(p.Segments, std::abs(i) + std::abs(j) + 1) << where << ": image (" << i << ", " << j << ")";
            for (std::size_t e = 0; e + 1 < p.Ends.size(); ++e) {
                auto [x, y] = p.Ends[e];
                bool onWall = std::fabs(x) < WallTolerance || std::fabs(x - LastColumn) < WallTolerance ||
                              std::fabs(y) < WallTolerance || std::fabs(y - LastRow) < WallTolerance;
                ASSERT_TRUE(onWall) << where << ": image (" << i << ", " << j << ") reflection " << e << " at (" << x
                                    << ", " << y << ")";
            }
            // Dots at Phase, Phase + 8, ... below the total length, unbroken through the reflections.
            const double first = Scene.Phase;
            const double expectedDots = straight > first ? std::ceil((straight - first) / 8.0) : 0.0;
            const bool nearBoundary = std::fabs(std::remainder(straight - first, 8.0)) < 1e-6;
            if (nearBoundary) {
                ++nearBoundaryPaths;
            } else {
                ASSERT_EQ(p.Dots, expectedDots) << where << ": image (" << i << ", " << j << ") length " << straight;
            }
        }
    }
    HeadlessSetPlotHook(nullptr, nullptr);
    ObservePathSegments(nullptr, nullptr);
    // The dot count is left unchecked only where the rounding of the length decides it; a rule that
    // skipped more would hide a miscount behind it.
    EXPECT_LE(nearBoundaryPaths, MostNearBoundaryPaths)
        << nearBoundaryPaths << " of " << Rounds * ImageTableSize << " paths had a length within 1e-6 of a dot";
}

}  // namespace
