// The lattice arithmetic: sign, cell index, reduction, fold, parity and the one conversion to integers.
#include "geometry/reflection_math.h"
#include "platform/float_environment.h"
#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Case {
    double In;
    double Out;
};

TEST(SignOf, PositiveNegativeAndBothZeros) {
    EXPECT_EQ(SignOf(1e-300), 1.0);
    EXPECT_EQ(SignOf(7.5), 1.0);
    EXPECT_EQ(SignOf(-5.0), -1.0);
    EXPECT_EQ(SignOf(-1e-300), -1.0);
    EXPECT_EQ(SignOf(0.0), 0.0);
    // -0.0 must come back as a plain +0.0, not keep its sign.
    EXPECT_FALSE(std::signbit(SignOf(-0.0)));
}

TEST(FloorOf, WholeNumbersGoToTheEvenCell) {
    const Case cases[] = {{-2, -2}, {-1.5, -2}, {-1, -2}, {-0.5, -1}, {-0.25, -1}, {0, 0},   {0.75, 0}, {1, 0},
                          {2, 2},   {2.5, 2},   {3, 2},   {1.5, 1},   {0.999, 0},  {-3, -4}, {4, 4}};
    for (const Case& c : cases) EXPECT_EQ(FloorOf(c.In), c.Out) << "FloorOf(" << c.In << ")";
}

TEST(AbsModulo, ReducesByWholePeriods) {
    struct ModCase {
        double B, A, Out;
    };
    const ModCase cases[] = {{0, 2, 0},     {1.5, 2, 1.5},    {2, 2, 0},        {4, 2, 0},      {-3, 2, 1},
                             {3.5, 2, 1.5}, {-0.25, 2, 0.25}, {-4.75, 2, 0.75}, {81.5, 2, 1.5}, {1, 2, 1}};
    for (const ModCase& c : cases) EXPECT_EQ(AbsModulo(c.B, c.A), c.Out) << "AbsModulo(" << c.B << ", " << c.A << ")";
}

TEST(FoldToRoom, ReflectsAtEveryWholeNumber) {
    const Case cases[] = {{0.25, 0.25},  {1, 1},  {1.25, 0.75},  {2, 0}, {3, 1},  {3.25, 0.75},
                          {-0.25, 0.25}, {-1, 1}, {-1.25, 0.75}, {0, 0}, {-2, 0}, {1.0 / 3.0, 1.0 / 3.0}};
    for (const Case& c : cases) EXPECT_EQ(FoldToRoom(c.In), c.Out) << "FoldToRoom(" << c.In << ")";
}

TEST(IsEvenIndex, NegativeIndicesIncluded) {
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

TEST(RoundToInteger, NarrowingKeepsTheLowBits) {
    EXPECT_EQ(Low16(32768), -32768);
    EXPECT_EQ(Low16(65536 + 12), 12);
    EXPECT_EQ(Low16(-1), -1);
    EXPECT_EQ(Low32(0x1'0000'0005LL), 5);
    EXPECT_EQ(Low32(0x8000'0000LL), INT32_MIN);
}

TEST(PhaseStep, IsTheExtendedRealNearestToEightTenths) {
    const unsigned char expected[10] = {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFE, 0x3F};
    unsigned char bytes[sizeof(Extended)] = {};
    const Extended step = PhaseStep;
    std::memcpy(bytes, &step, sizeof step);
    EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
    // Not the double nearest to 0.8, which lies about 4.4e-17 above it.
    EXPECT_LT(PhaseStep, static_cast<Extended>(0.8));
}

// A death test needs a child process, which WebAssembly cannot make: there the traps go untested.
#if GTEST_HAS_DEATH_TEST
// Each operation runs in a child process that has established the environment; the volatile
// operands keep the compiler from folding it away, and reading the result back makes a pending x87
// exception surface before the child exits.
struct FpCase {
    const char* Name;
    void (*Operation)();
};

[[maybe_unused]] void DivideByZero() {
    volatile double zero = 0.0;
    volatile double r = 1.0 / zero;
    (void)r;
}
[[maybe_unused]] void ZeroByZero() {
    volatile double zero = 0.0;
    volatile double r = zero / zero;
    (void)r;
}
[[maybe_unused]] void RootOfMinusOne() {
    volatile double minusOne = -1.0;
    volatile double r = std::sqrt(minusOne);
    (void)r;
}
/// An extended value the compiler cannot see through.
[[gnu::noinline]] Extended Opaque(double x) {
    volatile double v = x;
    return static_cast<Extended>(v);
}
/// Stores x as a double and computes once more with it: an x87 store flags its exception and the
/// next x87 instruction delivers it.
[[gnu::noinline]] void Keep(Extended x) {
    volatile double stored = static_cast<double>(x);
    volatile double again = static_cast<double>(static_cast<Extended>(stored) + 1.0);
    (void)again;
}
void ExtendedZeroByZero() { Keep(Opaque(0.0) / Opaque(0.0)); }
void ConvertOutOfRange() {
    volatile std::int64_t n = RoundToInteger(Opaque(1e30));
    (void)n;
}
[[maybe_unused]] void DoubleOverflow() {
    volatile double largest = DBL_MAX;
    volatile double r = largest * 2.0;
    (void)r;
}
// Fine in the extended format, too large for a double once stored.
void StoreOverflowsDouble() { Keep(Opaque(DBL_MAX) * 4.0); }
void Inexact() {
    volatile double one = 1.0;
    volatile double third = one / 3.0;
    (void)third;
}
void Underflow() {
    volatile double small = 1e-300;
    volatile double tiny = small * small;
    (void)tiny;
}
void DenormalResultAndOperand() {
    volatile double least = DBL_MIN;
    volatile double denormal = least / 3.0;
    volatile double twice = denormal * 2.0;
    (void)twice;
}

TEST(FloatingPointEnvironment, InvalidDivisionByZeroAndOverflowTrap) {
    GTEST_FLAG_SET(death_test_style, VARNOTEL_DEATH_TEST_STYLE);
    const FpCase cases[] = {
        {"extended 0 / 0", &ExtendedZeroByZero},
        {"1e30 to an integer", &ConvertOutOfRange},
        {"4 DBL_MAX stored as a double", &StoreOverflowsDouble},
    // Double arithmetic traps only where the processor can: the portable arithmetic needs no
    // double operation to (see the floating-point environment).
#if defined(__x86_64__) || defined(__i386__)
        {"1 / 0", &DivideByZero},
        {"0 / 0", &ZeroByZero},
        {"sqrt(-1)", &RootOfMinusOne},
        {"DBL_MAX * 2", &DoubleOverflow},
#endif
    };
    for (const FpCase& c : cases) {
        EXPECT_EXIT(
            {
                EstablishFloatingPointEnvironment();
                c.Operation();
                std::exit(0);
            },
            testing::KilledBySignal(SIGFPE), "")
            << c.Name;
    }
}

TEST(FloatingPointEnvironment, InexactUnderflowAndDenormalsStayMasked) {
    GTEST_FLAG_SET(death_test_style, VARNOTEL_DEATH_TEST_STYLE);
    const FpCase cases[] = {
        {"1 / 3", &Inexact}, {"1e-300 squared", &Underflow}, {"DBL_MIN / 3, then doubled", &DenormalResultAndOperand}};
    for (const FpCase& c : cases) {
        EXPECT_EXIT(
            {
                EstablishFloatingPointEnvironment();
                c.Operation();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "")
            << c.Name;
    }
}
#endif

}  // namespace
