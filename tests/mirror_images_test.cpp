// The 25 mirror images, their weights and the exact order the exchange sort leaves them in.
#include "default_ranking.h"
#include "geometry/mirror_images.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct Entry {
    int I, J, W;
    bool operator==(const Entry&) const = default;
};

std::string Describe(const std::vector<Entry>& entries) {
    std::ostringstream out;
    for (const Entry& e : entries) out << "(" << e.I << ", " << e.J << ", " << e.W << ") ";
    return out.str();
}

std::vector<Entry> RankedTable(double sx, double sy, double lx, double ly) {
    Scene = SceneState{};
    Scene.SourceX = sx;
    Scene.SourceY = sy;
    Scene.ListenerX = lx;
    Scene.ListenerY = ly;
    RebuildImageTable();
    std::vector<Entry> entries;
    for (int k = 0; k < Scene.ImageCount; ++k) entries.push_back({Scene.ImageI[k], Scene.ImageJ[k], Scene.Weight[k]});
    return entries;
}

int WeightOf(const std::vector<Entry>& entries, int i, int j) {
    for (const Entry& e : entries)
        if (e.I == i && e.J == j) return e.W;
    ADD_FAILURE() << "no entry (" << i << ", " << j << ")";
    return -1;
}

TEST(ImageCoordinate, TranslatedForEvenCellsMirroredForOdd) {
    const double s = 0.25;
    EXPECT_EQ(ImageCoordinate(0, s), 0.25);
    EXPECT_EQ(ImageCoordinate(1, s), 1.75);
    EXPECT_EQ(ImageCoordinate(-1, s), -0.25);
    EXPECT_EQ(ImageCoordinate(2, s), 2.25);
    EXPECT_EQ(ImageCoordinate(-2, s), -1.75);
    EXPECT_EQ(ImageCoordinate(3, s), 3.75);
    EXPECT_EQ(ImageCoordinate(-3, s), -2.25);
}

TEST(RebuildImageTable, DefaultPositionsGiveTheKnownRanking) {
    std::vector<Entry> expected;
    for (const RankedImage& r : DefaultRanking) expected.push_back({r.I, r.J, r.Weight});
    std::vector<Entry> actual = RankedTable(SourceDefaultX, SourceDefaultY, ListenerDefaultX, ListenerDefaultY);
    EXPECT_EQ(actual, expected) << "actual:   " << Describe(actual) << "\nexpected: " << Describe(expected);
}

TEST(RebuildImageTable, ImageOnTheListenerTakesTheWeightComputedBeforeIt) {
    // Source on the listener: (0, 0) is at distance 0 and inherits 256 from (-1, 0), filled just before it.
    std::vector<Entry> centre = RankedTable(0.5, 0.5, 0.5, 0.5);
    const std::vector<Entry> head = {{0, -1, 256}, {-1, 0, 256}, {0, 0, 256}, {1, 0, 256}, {0, 1, 256}};
    std::vector<Entry> actualHead(centre.begin(), centre.begin() + 5);
    EXPECT_EQ(actualHead, head) << Describe(centre);
    for (int k = 5; k < 9; ++k) EXPECT_EQ(centre[k].W, 181) << "entry " << k << ": " << Describe(centre);

    // Both in the corner (0, 0): four images sit on the listener; the first two inherit from (-2, -1),
    // the other two from (-2, 0), both 128 (distance 2).
    std::vector<Entry> corner = RankedTable(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(WeightOf(corner, -2, -1), 128);
    EXPECT_EQ(WeightOf(corner, -2, 0), 128);
    for (auto [i, j] : {std::pair{-1, -1}, {0, -1}, {-1, 0}, {0, 0}})
        EXPECT_EQ(WeightOf(corner, i, j), 128) << "(" << i << ", " << j << ")";
}

TEST(RebuildImageTable, StartsFromNothingEveryFrame) {
    // A table left over from other positions must not leak into the next rebuild.
    RankedTable(0.1, 0.9, 0.9, 0.1);
    Scene.SourceX = SourceDefaultX;
    Scene.SourceY = SourceDefaultY;
    Scene.ListenerX = ListenerDefaultX;
    Scene.ListenerY = ListenerDefaultY;
    Scene.WeightTemp = 999;
    RebuildImageTable();
    EXPECT_EQ(Scene.ImageCount, 25);
    EXPECT_EQ(Scene.Weight[0], 543);
    EXPECT_EQ(Scene.Weight[24], 85);
}

}  // namespace
