// The lattice arithmetic: sign, cell index, reduction, fold, parity and the one conversion to integers.
#include "geometry/reflection_math.h"
#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// One argument and the result expected for it. The tests compare with EXPECT_EQ, with no
// tolerance, so a result off by one rounding step fails.
struct InOut {
    double In;
    double Out;
};

TEST(SignOf, PositiveNegativeAndBothZeros) {
    EXPECT_EQ(SignOf(1e-300), 1.0);
    EXPECT_EQ(SignOf(7.5), 1.0);
    EXPECT_EQ(SignOf(-5.0), -1.0);
    EXPECT_EQ(SignOf(-1e-300), -1.0);
    // This comparison also passes for -0.0, which equals 0.0, so the sign bit needs its own check.
    EXPECT_EQ(SignOf(0.0), 0.0);
    // -0.0 must come back as a plain +0.0, not keep its sign.
    EXPECT_FALSE(std::signbit(SignOf(-0.0)));
}

// Fractions round down as usual (-0.5 to -1, 1.5 to 1), but an odd whole number drops to the even
// one below: 3 gives 2 and -1 gives -2. A plain floor would fail here.
TEST(FloorOf, WholeNumbersGoToTheEvenCell) {
    const InOut cases[] = {{-2, -2}, {-1.5, -2}, {-1, -2}, {-0.5, -1}, {-0.25, -1}, {0, 0},   {0.75, 0}, {1, 0},
                           {2, 2},   {2.5, 2},   {3, 2},   {1.5, 1},   {0.999, 0},  {-3, -4}, {4, 4}};
    for (const InOut& c : cases) EXPECT_EQ(FloorOf(c.In), c.Out) << "FloorOf(" << c.In << ")";
}

// The value comes first, the period second. The sign is dropped before reducing: -4.75 becomes
// 4.75, less two periods of 2 is 0.75, where a floored modulo would give 1.25.
TEST(AbsModulo, ReducesByWholePeriods) {
    struct ModCase {
        double B, A, Out;
    };
    const ModCase cases[] = {{0, 2, 0},     {1.5, 2, 1.5},    {2, 2, 0},        {4, 2, 0},      {-3, 2, 1},
                             {3.5, 2, 1.5}, {-0.25, 2, 0.25}, {-4.75, 2, 0.75}, {81.5, 2, 1.5}, {1, 2, 1}};
    for (const ModCase& c : cases) EXPECT_EQ(AbsModulo(c.B, c.A), c.Out) << "AbsModulo(" << c.B << ", " << c.A << ")";
}

// The result stays within 0 to 1: 3.25 less one period of 2 is 1.25, which reflects to 2 - 1.25 =
// 0.75. Even whole numbers land on 0, odd ones on 1.
TEST(FoldToRoom, ReflectsAtEveryWholeNumber) {
    const InOut cases[] = {{0.25, 0.25},  {1, 1},  {1.25, 0.75},  {2, 0}, {3, 1},  {3.25, 0.75},
                           {-0.25, 0.25}, {-1, 1}, {-1.25, 0.75}, {0, 0}, {-2, 0}, {1.0 / 3.0, 1.0 / 3.0}};
    for (const InOut& c : cases) EXPECT_EQ(FoldToRoom(c.In), c.Out) << "FoldToRoom(" << c.In << ")";
}

TEST(IsEvenIndex, NegativeIndicesIncluded) {
    // In C++ -3 % 2 is -1, so the expectation compares with 0 rather than 1.
    for (int n = -5; n <= 5; ++n) EXPECT_EQ(IsEvenIndex(n), n % 2 == 0) << "index " << n;
}

TEST(RoundToInteger, TiesGoToEven) {
    struct RoundCase {
        double In;
        std::int64_t Out;
    };
    const RoundCase cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},   {-0.5, 0},
                               {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {-2.51, -3}};
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundToInteger(static_cast<Extended>(c.In)), c.Out) << "RoundToInteger(" << c.In << ")";
}

// 65548 is 0x1000C, whose low 16 bits are 12; 32768 sets only the 16-bit sign bit, hence -32768.
TEST(RoundToInteger, NarrowingKeepsTheLowBits) {
    EXPECT_EQ(Low16(32768), -32768);
    EXPECT_EQ(Low16(65536 + 12), 12);
    EXPECT_EQ(Low16(-1), -1);
    EXPECT_EQ(Low32(0x1'0000'0005LL), 5);
    EXPECT_EQ(Low32(0x8000'0000LL), INT32_MIN);
}

TEST(PhaseStep, IsTheExtendedRealNearestToEightTenths) {
    const unsigned char expected[10] = {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFE, 0x3F};
    // Sized by the type so the copy fits; only ten bytes are compared, as any beyond them are
    // padding.
    unsigned char bytes[sizeof(Extended)] = {};
    const Extended step = PhaseStep;
    std::memcpy(bytes, &step, sizeof step);
    EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
    // Not the double nearest to 0.8, which lies about 4.4e-17 above it.
    EXPECT_LT(PhaseStep, static_cast<Extended>(0.8));
}

}  // namespace
