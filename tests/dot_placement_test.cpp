// Where the dots of one segment land: every pixel and every offset as the extended arithmetic gives it.
#include "geometry/dot_placement.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double Spacing = DotSpacingValue;

/// A segment as the placement receives it: start, unit direction, length, first offset (pixels).
struct Line {
    double X0, Y0, UnitX, UnitY, Length, Offset;
};

std::string Describe(const Line& line) {
    char text[200];
    std::snprintf(text, sizeof text, "start (%a, %a), unit (%a, %a), length %a, first offset %a", line.X0, line.Y0,
                  line.UnitX, line.UnitY, line.Length, line.Offset);
    return text;
}

/// The dots the placement plots for `line`, and the offset it returns.
std::vector<Plot> Placed(const Line& line, double& offsetAfter) {
    FreshScene();
    PlotRecorder recorder;
    offsetAfter = PlotSegmentDots(line.X0, line.Y0, line.UnitX, line.UnitY, line.Length, line.Offset, Spacing);
    return recorder.Plots;
}

/// The same dots worked out one at a time in Extended with RoundToInteger, and the offset after the last.
std::vector<Plot> OneAtATime(const Line& line, double& offsetAfter) {
    std::vector<Plot> dots;
    double offset = line.Offset;
    for (; offset < line.Length; offset = static_cast<double>(static_cast<Extended>(offset) + Spacing)) {
        const Extended x = static_cast<Extended>(offset) * line.UnitX + line.X0;
        const Extended y = static_cast<Extended>(offset) * line.UnitY + line.Y0;
        dots.push_back(
            {static_cast<std::int16_t>(RoundToInteger(x)), static_cast<std::int16_t>(RoundToInteger(y)), DotColour});
    }
    offsetAfter = offset;
    return dots;
}

TEST(PlotSegmentDots, CoordinatesOnAHalfRoundToEven) {
    // Dots exactly halfway between pixels go to the even one (0.5 -> 0, 2.5 -> 2), not away from zero.
    // Axis-parallel units and whole offsets keep every product exact.
    struct RoundCase {
        Line At;
        std::vector<Plot> Expected;
    };
    const RoundCase cases[] = {
        {{0.5, 0, 0, 1, 20, 0}, {{0, 0, DotColour}, {0, 8, DotColour}, {0, 16, DotColour}}},
        {{1.5, 0, 0, 1, 20, 0}, {{2, 0, DotColour}, {2, 8, DotColour}, {2, 16, DotColour}}},
        {{2.5, 0, 0, 1, 20, 0}, {{2, 0, DotColour}, {2, 8, DotColour}, {2, 16, DotColour}}},
        {{-0.5, 0, 0, 1, 20, 0}, {{0, 0, DotColour}, {0, 8, DotColour}, {0, 16, DotColour}}},
        {{-1.5, 0, 0, 1, 20, 0}, {{-2, 0, DotColour}, {-2, 8, DotColour}, {-2, 16, DotColour}}},
        {{0, 2.5, 1, 0, 20, 0}, {{0, 2, DotColour}, {8, 2, DotColour}, {16, 2, DotColour}}},
        {{0, 0.5, 1, 0, 20, 0}, {{0, 0, DotColour}, {8, 0, DotColour}, {16, 0, DotColour}}},
        // The halves come from the offset along the segment: 0.5, 8.5, 16.5, 24.5.
        {{0, 0, 1, 0, 32, 0.5}, {{0, 0, DotColour}, {8, 0, DotColour}, {16, 0, DotColour}, {24, 0, DotColour}}},
        {{0, 0, 0, 1, 32, 0.5}, {{0, 0, DotColour}, {0, 8, DotColour}, {0, 16, DotColour}, {0, 24, DotColour}}},
    };
    for (const RoundCase& c : cases) {
        double after = 0;
        const std::vector<Plot> dots = Placed(c.At, after);
        EXPECT_EQ(dots, c.Expected) << Describe(c.At) << ": " << FirstDifference(dots, c.Expected);
    }
}

TEST(PlotSegmentDots, EndsAtTheFirstOffsetNotBelowTheLength) {
    // A dot exactly at the length is not drawn here: it belongs to the next segment.
    struct EndCase {
        Line At;
        std::size_t Dots;
        double After;
    };
    const EndCase cases[] = {
        {{0, 0, 1, 0, 11, 3}, 1, 11},        // 3 drawn, 11 is the end
        {{0, 0, 1, 0, 0, 3}, 0, 3},          // a segment of length 0 draws nothing and keeps the offset
        {{0, 0, 1, 0, 2.5, 3}, 0, 3},        // shorter than the first offset
        {{0, 0, 0, 1, 20, 0}, 3, 24},        // 0, 8, 16
        {{5, 5, 1, 0, 16.5, 0.5}, 2, 16.5},  // 0.5 and 8.5; 16.5 falls on the end
        {{5, 5, 1, 0, 16.75, 0.5}, 3, 24.5},
    };
    for (const EndCase& c : cases) {
        double after = -1;
        const std::vector<Plot> dots = Placed(c.At, after);
        EXPECT_EQ(dots.size(), c.Dots) << Describe(c.At);
        EXPECT_EQ(after, c.After) << Describe(c.At);
    }
}

// Every dot is placed and every offset advanced as one expression at the 64-bit significand, stored as
// a double, set against long segments, segments whose dots lie on halves, segments too far off to be
// placed in double, and first offsets where adding 8 in plain double would round otherwise:
// 2^-50 + 2^-64 plus 8 rounds once to 8 + 2^-49 but twice to 8, and along a unit step from x = 0.5
// the second dot then lands on the tie 8.5, which goes to 8, not 9.
TEST(PlotSegmentDots, EveryDotAndTheOffsetAfterAreTheOneAtATimeExtendedValues) {
    const double diagonal = 1.0 / std::sqrt(2.0);
    const Line cases[] = {
        // The direct path of the first frame at the defaults, as the walk measures it.
        {266.33333333333331, 199.66666666666666, 0.80000000000000004, 0.59999999999999998, 332.87007, 0.8},
        {0.3, 0.7, 0.99995813, 0.0091504, 65535.0, 7.9999999999999991},
        {799.0, 12.25, -0.80661812, 0.59107, 990.5, 0.0},
        {10.0, 10.0, 0.86049, 0.50929, 569.4, 0x1p-50 + 0x1p-64},
        {0.5, 0.0, 1.0, 0.0, 20.0, 0x1p-50 + 0x1p-64},
        {10.0, 10.0, diagonal, diagonal, 569.4, 0x1p-8},
        {10.0, 10.0, diagonal, -diagonal, 569.4, 0x1p-7},
        {123.5, 0.5, 0.0, 1.0, 400.0, 0x1p-60},
        {399.5, 299.5, -1.0, 0.0, 399.5, 0.0},
        // Starts beyond 2^20 pixels, or longer than 2^20: a double conversion would be invalid here
        // (and trap), or the double value too far from the extended one.
        {0x1p33 + 0.5, 100.0, 0.80868, 0.58824, 68.0, 0.5},
        {3.0, -0x1p40, 0.81741, 0.57604, 57.5, 1.0},
        {0.0, 0.0, 0.99999999999, 2.86e-6, 0x1p20 + 17.0, 0x1p20 - 4.0},
    };
    for (const Line& c : cases) {
        double after = 0, expectedAfter = 0;
        const std::vector<Plot> dots = Placed(c, after);
        const std::vector<Plot> expected = OneAtATime(c, expectedAfter);
        EXPECT_EQ(dots, expected) << Describe(c) << ": " << FirstDifference(dots, expected);
        EXPECT_EQ(after, expectedAfter) << Describe(c) << ": offset after the last dot";
    }
}

TEST(PlotSegmentDots, DotsNearAHalfAreTheExtendedPixels) {
    // Random directions, and dots aimed within a few ulps of a half, where a double sum and the
    // extended one part, drawn alike on every machine; each is a segment of one dot.
    SpelledOutRandom random;
    const auto next = [&random] { return random.Next(); };
    const auto uniform = [&random](double low, double high) { return random.Uniform(low, high); };
    FreshScene();
    PlotRecorder recorder;
    for (int k = 0; k < 100000; ++k) {
        const double angle = uniform(0.0, 6.283185307179586);
        const double unitX = std::cos(angle), unitY = std::sin(angle);
        const double scale = k % 2 == 0 ? 1024.0 : 8.0;
        const double offset = uniform(0.0, scale * 0.999);
        // Aim the dot at a half, start = half - offset * unit, then nudge each coordinate by -8 to 8
        // units of a power of two from 2^-20 down to 2^-44.
        const auto nudge = [&next] {
            return std::ldexp(static_cast<double>(next() % 17) - 8.0, -20 - static_cast<int>(next() % 25));
        };
        const double x0 = std::nearbyint(uniform(0.0, 799.0)) + 0.5 - offset * unitX + nudge();
        const double y0 = std::nearbyint(uniform(0.0, 599.0)) - 0.5 - offset * unitY + nudge();
        const Line line{x0, y0, unitX, unitY, std::nextafter(offset, 2 * scale), offset};
        recorder.Plots.clear();
        PlotSegmentDots(line.X0, line.Y0, line.UnitX, line.UnitY, line.Length, line.Offset, Spacing);
        double ignored = 0;
        const std::vector<Plot> expected = OneAtATime(line, ignored);
        ASSERT_EQ(recorder.Plots, expected) << Describe(line) << ": " << FirstDifference(recorder.Plots, expected);
    }
}

}  // namespace
