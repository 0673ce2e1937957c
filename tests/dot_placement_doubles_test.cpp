// The placement's shortcut through doubles: a dot is placed in double only where that is the extended pixel.
#include "arithmetic/extended_arithmetic.h"
#include "geometry/dot_placement_doubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

Extended ExtendedAlong(double offset, double unit, double origin) {
    return static_cast<Extended>(offset) * unit + origin;
}

/// The pixel the one-at-a-time extended arithmetic gives.
DotPixel ExtendedDot(double offset, double unitX, double unitY, double x0, double y0) {
    return {static_cast<std::int16_t>(RoundToInteger(ExtendedAlong(offset, unitX, x0))),
            static_cast<std::int16_t>(RoundToInteger(ExtendedAlong(offset, unitY, y0)))};
}

TEST(DotPixelFromDoubles, DeclinesWhereTheDoubleSumRoundsOtherwise) {
    // (1 + 2^-31)^2 = 1 + 2^-30 + 2^-62 keeps its last bit at the 64-bit significand but not in a
    // double, so from -0.5 - 2^-30 the extended value is 0.5 + 2^-62 (pixel 1) and the double one
    // the tie 0.5 (pixel 0); going the other way from 2.5 + 2^-30 they are 1.5 - 2^-62 (pixel 1) and
    // 1.5 (pixel 2). Each case puts such a coordinate in one lane and a harmless one in the other.
    const double u = 1.0 + 0x1p-31;
    const double start = -0.5 - 0x1p-30;
    struct Case {
        double Offset, UnitX, UnitY, X0, Y0;
    };
    const Case cases[] = {
        {u, u, 0.6, start, 10.0},
        {u, 0.6, u, 10.0, start},
        {u, -u, 0.0, -start, 3.0},
        {u, 0.0, -u, 3.0, 2.5 + 0x1p-30},
    };
    for (const Case& c : cases) {
        const DotPixel expected = ExtendedDot(c.Offset, c.UnitX, c.UnitY, c.X0, c.Y0);
        // The double sums do round the other way here, so a lax check would hand back a wrong pixel.
        const double doubleX = c.Offset * c.UnitX + c.X0;
        const double doubleY = c.Offset * c.UnitY + c.Y0;
        ASSERT_TRUE(std::llrint(doubleX) != expected.X || std::llrint(doubleY) != expected.Y);
        ASSERT_TRUE(DoublesPlaceDots(c.X0, c.Y0, 2.0, c.UnitX, c.UnitY));
        DotPixel pixel{-7, -7};
        EXPECT_FALSE(DotPixelFromDoubles(c.Offset, c.UnitX, c.UnitY, c.X0, c.Y0, pixel))
            << "unit (" << c.UnitX << ", " << c.UnitY << "), start (" << c.X0 << ", " << c.Y0 << "): gave (" << pixel.X
            << ", " << pixel.Y << "), the extended pixel is (" << expected.X << ", " << expected.Y << ")";
        EXPECT_EQ(pixel.X, -7);
        EXPECT_EQ(pixel.Y, -7);
    }
}

TEST(DotPixelFromDoubles, EveryPixelItGivesIsTheExtendedOne) {
    // Random segments within the bounds, and dots built to land within a few ulps of a half, where
    // the double and extended values part, drawn alike on every machine.
    SpelledOutRandom random;
    const auto next = [&random] { return random.Next(); };
    const auto uniform = [&random](double low, double high) { return random.Uniform(low, high); };
    long plain = 0, plainGiven = 0, aimedGiven = 0, aimedDeclined = 0;
    for (int k = 0; k < 200000; ++k) {
        const double angle = uniform(0.0, 6.283185307179586);
        const double unitX = std::cos(angle), unitY = std::sin(angle);
        const double scale = k % 3 == 0 ? 0x1p20 : (k % 3 == 1 ? 1024.0 : 8.0);
        const double offset = uniform(0.0, scale * 0.999);
        double x0 = uniform(-scale, scale), y0 = uniform(-scale, scale);
        const bool aimed = k % 2 == 1;
        if (aimed) {
            // Aim the dot at a half, start = half - offset * unit, then nudge each coordinate by -8 to 8
            // units of a power of two from 2^-20 down to 2^-44, on both sides of the check's margin.
            const auto nudge = [&next] {
                return std::ldexp(static_cast<double>(next() % 17) - 8.0, -20 - static_cast<int>(next() % 25));
            };
            x0 = std::nearbyint(offset * unitX + x0) + 0.5 - offset * unitX + nudge();
            y0 = std::nearbyint(offset * unitY + y0) - 0.5 - offset * unitY + nudge();
            if (std::fabs(x0) > 0x1p20 || std::fabs(y0) > 0x1p20) continue;
        } else {
            ++plain;
        }
        ASSERT_TRUE(DoublesPlaceDots(x0, y0, offset, unitX, unitY));
        DotPixel pixel;
        if (!DotPixelFromDoubles(offset, unitX, unitY, x0, y0, pixel)) {
            if (aimed) ++aimedDeclined;
            continue;
        }
        ++(aimed ? aimedGiven : plainGiven);
        const DotPixel expected = ExtendedDot(offset, unitX, unitY, x0, y0);
        ASSERT_TRUE(pixel.X == expected.X && pixel.Y == expected.Y)
            << std::hexfloat << "offset " << offset << ", unit (" << unitX << ", " << unitY << "), start (" << x0
            << ", " << y0 << "): gave (" << pixel.X << ", " << pixel.Y << "), expected (" << expected.X << ", "
            << expected.Y << ")";
    }
    // The plain random dots are all but never near a half, so they are placed in double; of the aimed
    // ones, some lie beyond the margin (placed, and checked above) and some within it (declined).
    EXPECT_GT(plainGiven, plain * 999 / 1000);
    EXPECT_GT(aimedGiven, 0);
    EXPECT_GT(aimedDeclined, 0);
}

TEST(DoublesPlaceDots, OnlyWithinTheBoundsOfTheErrorArgument) {
    const double bound = 0x1p20;
    const double over = std::nextafter(bound, 2 * bound);
    struct Case {
        double X0, Y0, Length, UnitX, UnitY;
        bool Placed;
    };
    const Case cases[] = {
        {bound, -bound, bound, 1.0, -1.0, true},
        {-over, 0.0, 1.0, 1.0, 0.0, false},
        {0.0, over, 1.0, 0.0, 1.0, false},
        {0.0, 0.0, over, 1.0, 0.0, false},
        {0.0, 0.0, 1.0, 2.0, -2.0, true},
        {0.0, 0.0, 1.0, -std::nextafter(2.0, 3.0), 0.0, false},
        {0.0, 0.0, 1.0, 0.0, std::nextafter(2.0, 3.0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoublesPlaceDots(c.X0, c.Y0, c.Length, c.UnitX, c.UnitY), c.Placed)
            << "start (" << c.X0 << ", " << c.Y0 << "), length " << c.Length << ", unit (" << c.UnitX << ", " << c.UnitY
            << ")";
}

}  // namespace
