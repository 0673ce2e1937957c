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

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

#if defined(_WIN32)
/// Exit code of a death-test child whose floating-point trap fired (a structured exception on Windows).
constexpr unsigned FloatingPointTrapExitCode = 86;

// Turns the trap's structured exception into that exit code: left alone, it would end the child with the
// exception's own code, or open a debugger.
LONG CALLBACK ExitOnFloatingPointTrap(EXCEPTION_POINTERS* info) {
    switch (info->ExceptionRecord->ExceptionCode) {
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_OVERFLOW:
        case STATUS_FLOAT_MULTIPLE_TRAPS:
            TerminateProcess(GetCurrentProcess(), FloatingPointTrapExitCode);
            return EXCEPTION_CONTINUE_SEARCH;
        default:
            return EXCEPTION_CONTINUE_SEARCH;
    }
}

void WatchForTraps() { AddVectoredExceptionHandler(1, &ExitOnFloatingPointTrap); }
testing::ExitedWithCode Trapped() { return testing::ExitedWithCode(FloatingPointTrapExitCode); }
#else
void WatchForTraps() {}
testing::KilledBySignal Trapped() { return testing::KilledBySignal(SIGFPE); }
#endif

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
        Extended In;
        std::int64_t Out;
    };
    const RoundCase cases[] = {{0.5L, 0},   {1.5L, 2},   {2.5L, 2},    {3.5L, 4},   {-0.5L, 0},
                               {-1.5L, -2}, {-2.5L, -2}, {2.4999L, 2}, {-2.51L, -3}};
    for (const RoundCase& c : cases)
        EXPECT_EQ(RoundToInteger(c.In), c.Out) << "RoundToInteger(" << static_cast<double>(c.In) << ")";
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

// Each operation runs in a child process that has established the environment; the volatile
// operands keep the compiler from folding it away, and reading the result back makes a pending x87
// exception surface before the child exits.
struct FpCase {
    const char* Name;
    void (*Operation)();
};

void DivideByZero() {
    volatile double zero = 0.0;
    volatile double r = 1.0 / zero;
    (void)r;
}
void ZeroByZero() {
    volatile double zero = 0.0;
    volatile double r = zero / zero;
    (void)r;
}
[[maybe_unused]] void RootOfMinusOne() {
    volatile double minusOne = -1.0;
    volatile double r = std::sqrt(minusOne);
    (void)r;
}
void ExtendedZeroByZero() {
    volatile Extended zero = 0.0L;
    volatile Extended r = zero / zero;
    volatile Extended again = r + 1.0L;
    (void)again;
}
void ConvertOutOfRange() {
    volatile Extended huge = 1e30L;
    volatile std::int64_t n = RoundToInteger(huge);
    (void)n;
}
void DoubleOverflow() {
    volatile double largest = DBL_MAX;
    volatile double r = largest * 2.0;
    (void)r;
}
void StoreOverflowsDouble() {
    // Fine in the extended format, too large for a double once stored.
    volatile Extended big = static_cast<Extended>(DBL_MAX) * 4.0L;
    volatile double r = static_cast<double>(big);
    volatile Extended again = static_cast<Extended>(r) + 1.0L;
    (void)again;
}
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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FpCase cases[] = {{"1 / 0", &DivideByZero},
                            {"0 / 0", &ZeroByZero},
#if !defined(_WIN32)
                            // Windows' C library answers a negative root, double or extended, with a
                            // NaN and errno alone; the geometry's roots are of sums of squares.
                            {"sqrt(-1)", &RootOfMinusOne},
#endif
                            {"extended 0 / 0", &ExtendedZeroByZero},
                            {"1e30 to an integer", &ConvertOutOfRange},
                            {"DBL_MAX * 2", &DoubleOverflow},
                            {"4 DBL_MAX stored as a double", &StoreOverflowsDouble}};
    for (const FpCase& c : cases) {
        EXPECT_EXIT(
            {
                WatchForTraps();
                EstablishFloatingPointEnvironment();
                c.Operation();
                std::exit(0);
            },
            Trapped(), "")
            << c.Name;
    }
}

TEST(FloatingPointEnvironment, InexactUnderflowAndDenormalsStayMasked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FpCase cases[] = {
        {"1 / 3", &Inexact}, {"1e-300 squared", &Underflow}, {"DBL_MIN / 3, then doubled", &DenormalResultAndOperand}};
    for (const FpCase& c : cases) {
        EXPECT_EXIT(
            {
                WatchForTraps();
                EstablishFloatingPointEnvironment();
                c.Operation();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "")
            << c.Name;
    }
}

}  // namespace
