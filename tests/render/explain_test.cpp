// The explanations the renderer and the page share, called directly: the drawing of the mirrored rooms
// as shapes, each tied to the path it shows, and the ranges of the room's width and reflection.
#include "explain/echo_sound.h"
#include "explain/lattice_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Three paths by hand: the direct one, one off the right wall, one off three walls with a corner.
EchoScene HandScene() {
    EchoScene echoes{5, 0.25, 0.5, 0.75, 0.5, {}};
    echoes.Paths.push_back({1, 0, 0, 0, 900, 0.25, 0.5, 399.5, 0, 0, {{199.75, 299.5}, {599.25, 299.5}}});
    echoes.Paths.push_back({2, 1, 0, 1, 800, 1.75, 0.5, 799.0, 0, 0, {{199.75, 299.5}, {799.0, 299.5}, {599.25, 299.5}}});
    echoes.Paths.push_back({3, 2, -1, 3, 10, 2.25, -0.5, 1500.0, 0, 0,
                            {{199.75, 299.5}, {799.0, 0.0}, {799.0, 0.0}, {400.0, 100.0}, {599.25, 299.5}}});
    return echoes;
}

TEST(LatticeDrawing, EveryPathsShapesCarryItsRankAndFollowItsPoints) {
    const EchoScene echoes = HandScene();
    const std::vector<LatticeItem> items = LatticeDrawing(echoes);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().Shape, LatticeShape::Paint) << "the background comes first";
    for (const EchoPath& path : echoes.Paths) {
        int lines = 0, labels = 0, markers = 0, routes = 0, reflections = 0;
        for (const LatticeItem& item : items) {
            if (item.Rank != path.Rank) continue;
            if (item.Shape == LatticeShape::Path && item.Points.size() == 2) ++lines;
            if (item.Shape == LatticeShape::Text) ++labels;
            if (item.Shape == LatticeShape::Disc && item.Radius == ImageMarkerRadius) ++markers;
            if (item.Shape == LatticeShape::Disc && item.Radius < ImageMarkerRadius) ++reflections;
            if (item.Shape == LatticeShape::Path && item.Points.size() == path.Points.size() + 1) {
                ++routes;
                // The room panel: every point of the route at RoomScale from the panel's corner.
                for (std::size_t k = 0; k < path.Points.size(); ++k) {
                    EXPECT_DOUBLE_EQ(item.Points[k + 1].X, RoomLeft + path.Points[k].X * RoomScale) << "rank " << path.Rank;
                    EXPECT_DOUBLE_EQ(item.Points[k + 1].Y, RoomTop + path.Points[k].Y * RoomScale) << "rank " << path.Rank;
                }
            }
        }
        // The direct path also marks the source in the room, so its marker shows twice.
        const int expectedMarkers = path.Order == 0 ? 2 : 1;
        EXPECT_EQ(lines, 1) << "rank " << path.Rank << ": straight lines from its image";
        EXPECT_EQ(labels, 1) << "rank " << path.Rank << ": labels";
        EXPECT_EQ(markers, expectedMarkers) << "rank " << path.Rank << ": image markers";
        EXPECT_EQ(routes, 1) << "rank " << path.Rank << ": folded routes in the room";
        EXPECT_EQ(reflections, static_cast<int>(path.Reflections().size())) << "rank " << path.Rank << ": reflection points";
    }
}

TEST(LatticeDrawing, ClipsComeInPairsAndNeverNest) {
    int open = 0, pairs = 0;
    for (const LatticeItem& item : LatticeDrawing(HandScene())) {
        if (item.Shape == LatticeShape::Clip) {
            EXPECT_EQ(open, 0) << "a clip inside a clip";
            ++open;
        } else if (item.Shape == LatticeShape::Unclip) {
            EXPECT_EQ(open, 1) << "an unclip with no clip";
            --open;
            ++pairs;
        }
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(pairs, 2) << "the unfolded plane and the room are each kept to their own block";
}

TEST(RoomSoundRefusal, AcceptsWhatTheRendererAcceptsAndNamesWhatIsWrong) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* Name;
        double Width, Reflection;
        const char* Names;  ///< a word of the refusal, or "" when accepted
    } cases[] = {
        {"defaults", DefaultRoomWidthMetres, DefaultReflection, ""},
        {"the largest of both", MaxRoomWidthMetres, MaxReflection, ""},
        {"a tiny room, a dull wall", 1e-9, 1e-9, ""},
        {"width zero", 0.0, 0.8, "width"},
        {"width negative", -5.0, 0.8, "width"},
        {"width past the largest", std::nextafter(MaxRoomWidthMetres, 2e3), 0.8, "width"},
        {"width not a number", nan, 0.8, "width"},
        {"reflection zero", 50.0, 0.0, "reflection"},
        {"reflection above one", 50.0, std::nextafter(1.0, 2.0), "reflection"},
        {"reflection not a number", 50.0, nan, "reflection"},
    };
    for (const Case& c : cases) {
        const std::string refusal = RoomSoundRefusal({c.Width, c.Reflection});
        if (*c.Names == '\0')
            EXPECT_EQ(refusal, "") << c.Name;
        else
            EXPECT_NE(refusal.find(c.Names), std::string::npos) << c.Name << ": " << refusal;
    }
}

}  // namespace

// The live line's first echo is the shortest one-wall path, not the heaviest; a tie keeps table order.
TEST(FirstArrivals, TheEarliestOneWallEchoAndItsWall) {
    EchoScene echoes = HandScene();
    const double width = 50.0;
    FirstArrivals first = FirstArrivalsOf(echoes, width);
    EXPECT_DOUBLE_EQ(first.DirectSeconds, ArrivalDelaySeconds(399.5, width));
    EXPECT_DOUBLE_EQ(first.EchoSeconds, ArrivalDelaySeconds(799.0, width));
    EXPECT_EQ(first.EchoI, 1) << "the only one-wall path is off the right wall";
    // A lighter path off the bottom wall, later in the table but shorter, arrives first.
    echoes.Paths.push_back({4, 0, 1, 1, 700, 0.25, 1.5, 650.0, 0, 0, {}});
    first = FirstArrivalsOf(echoes, width);
    EXPECT_DOUBLE_EQ(first.EchoSeconds, ArrivalDelaySeconds(650.0, width));
    EXPECT_EQ(first.EchoI, 0);
    EXPECT_EQ(first.EchoJ, 1);
    // One as short off the top wall, after it in the table, does not displace it.
    echoes.Paths.push_back({5, 0, -1, 1, 600, 0.25, -0.5, 650.0, 0, 0, {}});
    EXPECT_EQ(FirstArrivalsOf(echoes, width).EchoJ, 1);
    // Twice the room, twice every delay.
    EXPECT_DOUBLE_EQ(FirstArrivalsOf(echoes, 2 * width).EchoSeconds, 2 * ArrivalDelaySeconds(650.0, width));
}
