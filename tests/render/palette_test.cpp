// The palette: the source's and the listener's colours stay apart from every reflection order's and
// from each other, and the orders from each other, for normal sight and each kind of colour blindness,
// measured as CIEDE2000 differences after a simulation of that colour blindness.
#include "explain/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Lab = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

struct Sight {
    const char* Name;
    Matrix Simulation;  // applied to linear sRGB
};

// Full-strength protanopia, deuteranopia and tritanopia (Machado, Oliveira and Fernandes, 2009).
constexpr Sight Sights[] = {
    {"normal sight", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

// Undoes the sRGB transfer curve for a channel of 0 to 255. Dark values lie on the straight part:
// 10 / 255 = 0.0392 gives 0.0030, while 11 / 255 = 0.0431 already takes the power.
double Linear(std::uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

/// CIELAB under D65 of `colour` (0xRRGGBB) as `sight` sees it.
Lab Seen(std::uint32_t colour, const Sight& sight) {
    const double rgb[3] = {Linear((colour >> 16) & 0xFF), Linear((colour >> 8) & 0xFF), Linear(colour & 0xFF)};
    double lin[3];
    for (int row = 0; row < 3; ++row) {
        const auto& m = sight.Simulation[row];
        // Negative weights and weights above 1 can push a saturated colour out of range, so it is
        // clamped: pure blue under protanopia has red -0.204868, which becomes 0.
        lin[row] = std::clamp(m[0] * rgb[0] + m[1] * rgb[1] + m[2] * rgb[2], 0.0, 1.0);
    }
    // Dividing X and Z by those of the D65 white brings white to about 1 in all three, so greys
    // get a and b near 0. Y needs no divisor because its weights already sum to 1.
    const double x = (0.4124564 * lin[0] + 0.3575761 * lin[1] + 0.1804375 * lin[2]) / 0.95047;
    const double y = 0.2126729 * lin[0] + 0.7151522 * lin[1] + 0.0721750 * lin[2];
    const double z = (0.0193339 * lin[0] + 0.1191920 * lin[1] + 0.9503041 * lin[2]) / 1.08883;
    // The straight part replaces the cube root near black, where the root is too steep, and meets
    // it at the threshold. At t = 0 it gives 16 / 116, so L comes out as exactly 0.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double Degrees(double radians) { return radians * 180.0 / 3.14159265358979323846; }
double Radians(double degrees) { return degrees * 3.14159265358979323846 / 180.0; }

/// The CIEDE2000 colour difference of two CIELAB colours.
double Ciede2000(const Lab& one, const Lab& two) {
    const auto [l1, a1, b1] = one;
    const auto [l2, a2, b2] = two;
    // The mean chroma decides how far the a axis is stretched: g is 0.5 for two greys and falls
    // towards 0 for vivid colours. The 25^7 term keeps the division defined when both chromas are
    // 0.
    const double c7 = std::pow((std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
    const double a1p = (1.0 + g) * a1, a2p = (1.0 + g) * a2;
    const double c1 = std::hypot(a1p, b1), c2 = std::hypot(a2p, b2);
    // Brings atan2's range of -180 to 180 into 0 to 360, so -90 becomes 270. A grey, with a and b
    // both 0, gets hue 0, which the mean hue below relies on.
    auto hue = [](double b, double a) {
        const double h = Degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(b1, a1p), h2 = hue(b2, a2p);
    double dh = 0.0;
    // A grey has no hue, so dh stays 0 if either chroma is 0. Otherwise the difference goes the
    // short way round: from 350 to 10 is -340, corrected to 20.
    if (c1 * c2 != 0.0) {
        dh = h2 - h1;
        if (dh > 180.0) dh -= 360.0;
        if (dh < -180.0) dh += 360.0;
    }
    const double dHue = 2.0 * std::sqrt(c1 * c2) * std::sin(Radians(dh / 2.0));
    const double lMean = (l1 + l2) / 2.0, cMean = (c1 + c2) / 2.0;
    // With a grey the plain sum is kept, which is the other colour's hue. Otherwise the mean lies
    // on the shorter arc: 350 and 20 give (370 - 360) / 2 = 5, and 350 and 4 give (354 + 360) / 2
    // = 357.
    double hMean = h1 + h2;
    if (c1 * c2 != 0.0)
        hMean = std::abs(h1 - h2) <= 180.0 ? (h1 + h2) / 2.0 : (h1 + h2 + (h1 + h2 < 360.0 ? 360.0 : -360.0)) / 2.0;
    const double t = 1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
                     0.32 * std::cos(Radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(Radians(4.0 * hMean - 63.0));
    // Peaks at 30 degrees for a mean hue of 275, in the blues, and fades quickly on both sides, so
    // the rotation term rt matters only there.
    const double turn = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cm7 = std::pow(cMean, 7.0);
    const double rc = 2.0 * std::sqrt(cm7 / (cm7 + std::pow(25.0, 7.0)));
    const double sl = 1.0 + 0.015 * (lMean - 50.0) * (lMean - 50.0) / std::sqrt(20.0 + (lMean - 50.0) * (lMean - 50.0));
    const double sc = 1.0 + 0.045 * cMean, sh = 1.0 + 0.015 * cMean * t;
    const double rt = -std::sin(Radians(2.0 * turn)) * rc;
    const double dl = (l2 - l1) / sl, dc = (c2 - c1) / sc, dH = dHue / sh;
    // The root's argument cannot go negative: turn is at most 30 and rc stays below 2, so rt is
    // smaller in size than 2 * sin(60) = 1.74, under the 2 at which the product could outweigh the
    // two squares.
    return std::sqrt(dl * dl + dc * dc + dH * dH + rt * dc * dH);
}

TEST(Palette, ColourDifferenceMatchesPublishedPairs) {
    // Pairs from Sharma, Wu and Dalal's CIEDE2000 test data, with their published differences: hues
    // either side of 0 degrees, a grey, a large difference and near black.
    struct Case {
        Lab One, Two;
        double Expected;
    };
    const Case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Ciede2000(c.One, c.Two), c.Expected, 5e-5) << c.One[0] << ", " << c.One[1] << ", " << c.One[2];
        // Swapping the colours flips the signs of dl, dc and dH together, so the squares and the
        // product dc * dH stay the same.
        EXPECT_NEAR(Ciede2000(c.Two, c.One), c.Expected, 5e-5) << "the other way round";
    }
}

/// The smallest difference of the two colours over every kind of sight, and that sight's name.
std::pair<double, std::string> LeastDifference(std::uint32_t one, std::uint32_t two) {
    // The start value exceeds any real difference, so the first sight replaces it. The strict
    // comparison keeps the earlier sight on a tie.
    std::pair<double, std::string> least{1e9, ""};
    for (const Sight& sight : Sights) {
        const double d = Ciede2000(Seen(one, sight), Seen(two, sight));
        if (d < least.first) least = {d, sight.Name};
    }
    return least;
}

std::string Hex(std::uint32_t colour) {
    char text[16];
    // Six digits with leading zeros, so 0x00FF10 prints as 00FF10 and not FF10.
    std::snprintf(text, sizeof text, "%06X", colour);
    return text;
}

TEST(Palette, SourceAndListenerStandApartFromEveryOrderForEveryEye) {
    const std::pair<const char*, std::uint32_t> points[] = {{"source", SourceColour}, {"listener", ListenerColour}};
    for (auto [name, colour] : points)
        for (int order = 0; order < OrderCount; ++order) {
            auto [d, sight] = LeastDifference(colour, OrderColours[order]);
            EXPECT_GE(d, LeastMarkDistance) << name << " " << Hex(colour) << " against order " << order << " "
                                            << Hex(OrderColours[order]) << ": " << d << " under " << sight;
        }
    auto [d, sight] = LeastDifference(SourceColour, ListenerColour);
    EXPECT_GE(d, LeastMarkDistance) << "source against listener: " << d << " under " << sight;
}

TEST(Palette, OrdersStandApartForEveryEye) {
    // Starting two at one + 1 takes each pair once, which is enough because the difference is
    // symmetric.
    for (int one = 0; one < OrderCount; ++one)
        for (int two = one + 1; two < OrderCount; ++two) {
            auto [d, sight] = LeastDifference(OrderColours[one], OrderColours[two]);
            EXPECT_GE(d, LeastOrderDistance) << "orders " << one << " and " << two << ": " << d << " under " << sight;
        }
}

TEST(Palette, NoOrderTakesTheShapeOfAPointButTheSourceItself) {
    EXPECT_NE(SourceShape, ListenerShape);
    EXPECT_EQ(OrderShapes[0], SourceShape) << "order 0's image is the source itself";
    for (int order = 1; order < OrderCount; ++order) {
        EXPECT_NE(OrderShapes[order], SourceShape) << "order " << order;
        EXPECT_NE(OrderShapes[order], ListenerShape) << "order " << order;
        for (int other = order + 1; other < OrderCount; ++other)
            EXPECT_NE(OrderShapes[order], OrderShapes[other]) << "orders " << order << " and " << other;
    }
}

}  // namespace
