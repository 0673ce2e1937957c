// The floating-point environment the picture is computed in: which exceptions trap, and that setting
// it gives the same picture whatever rounding and precision the process started with.
#include "app/frame_loop.h"
#include "arithmetic/float_environment.h"
#include "geometry/path_drawing.h"
#include "geometry/reflection_math.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(VARNOTEL_ARITHMETIC_NATIVE)
#include <fpu_control.h>
#endif

// Every test here watches a child process, which WebAssembly cannot make: there the traps go untested.
#if GTEST_HAS_DEATH_TEST
namespace {

#if defined(_WIN32)
/// Exit code of a death-test child whose floating-point trap fired (a structured exception on Windows).
constexpr unsigned FloatingPointTrapExitCode = 86;

// Turns the trap's structured exception into that exit code: left alone, it would end the child with
// the exception's own code, or open a debugger.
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

// Each operation runs in a child process that has established the environment; the volatile
// operands keep the compiler from folding it away, and reading the result back makes a pending x87
// exception surface before the child exits.
struct FpCase {
    const char* Name;
    void (*Operation)();
};

/// In a death test's child: the program's floating-point environment, then `operation`, then exit 0.
[[noreturn]] void RunUnderTheProgramsEnvironment(void (*operation)()) {
    WatchForTraps();
    EstablishFloatingPointEnvironment();
    operation();
    std::exit(0);
}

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
    // Double arithmetic traps only where the processor can; the portable arithmetic needs no double
    // operation to (see the floating-point environment).
#if defined(__x86_64__) || defined(__i386__)
        {"1 / 0", &DivideByZero},
        {"0 / 0", &ZeroByZero},
#if !defined(_WIN32)
        // Windows' C library answers a negative root, double or extended, with a NaN and errno
        // alone; the geometry's roots are of sums of squares.
        {"sqrt(-1)", &RootOfMinusOne},
#endif
        {"DBL_MAX * 2", &DoubleOverflow},
#endif
    };
    for (const FpCase& c : cases) {
        EXPECT_EXIT(RunUnderTheProgramsEnvironment(c.Operation), Trapped(), "") << c.Name;
    }
}

TEST(FloatingPointEnvironment, InexactUnderflowAndDenormalsStayMasked) {
    GTEST_FLAG_SET(death_test_style, VARNOTEL_DEATH_TEST_STYLE);
    const FpCase cases[] = {
        {"1 / 3", &Inexact}, {"1e-300 squared", &Underflow}, {"DBL_MIN / 3, then doubled", &DenormalResultAndOperand}};
    for (const FpCase& c : cases) {
        EXPECT_EXIT(RunUnderTheProgramsEnvironment(c.Operation), testing::ExitedWithCode(0), "") << c.Name;
    }
}

/// What a run computes: each frame's picture (as a digest) and every segment of every path, its ends
/// and its length as the walk measured them, to the last bit.
struct RunValues {
    std::vector<std::uint64_t> Pictures;
    std::vector<std::array<double, 5>> Segments;
    std::vector<std::size_t> SegmentsThrough;  ///< segments of each frame and the frames before it
};

/// FNV-1a over a page's pixels.
std::uint64_t Digest(const std::uint32_t* page) {
    std::uint64_t hash = 14695981039346656037u;
    for (int k = 0; k < SurfacePixels; ++k) hash = (hash ^ page[k]) * 1099511628211u;
    return hash;
}

/// Frames of the run: the source and the listener each placed at a new pointer position every
/// frame, so that thousands of quotients, crossings and dots are computed, where one in a few
/// thousand rounds otherwise at a 53-bit significand or rounding upward.
constexpr std::int64_t ScriptedRunFrames = 40;

RunValues ScriptedRun() {
    FreshScene();
    std::uint32_t state = 12345;
    const auto next = [&state](int below) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint16_t>((state >> 8) % static_cast<std::uint32_t>(below));
    };
    for (std::int64_t frame = 2; frame <= ScriptedRunFrames; ++frame)
        HeadlessScheduleMouse(frame, next(SurfaceWidth), next(SurfaceHeight),
                              static_cast<std::uint16_t>(frame % 2 == 0 ? SourceButton : ListenerButtons));
    HeadlessEndAfterFrame(ScriptedRunFrames);
    RunValues values;
    HeadlessSetFrameHook(
        [](std::int64_t, const std::uint32_t* page, void* context) {
            auto& v = *static_cast<RunValues*>(context);
            v.Pictures.push_back(Digest(page));
            v.SegmentsThrough.push_back(v.Segments.size());
        },
        &values);
    ObservePathSegments(
        [](std::int32_t, double x0, double y0, double x1, double y1, double length, void* context) {
            static_cast<RunValues*>(context)->Segments.push_back({x0, y0, x1, y1, length});
        },
        &values);
    RunFrameLoop();
    ObservePathSegments(nullptr, nullptr);
    HeadlessSetFrameHook(nullptr, nullptr);
    return values;
}

/// How two runs part, or "" when they computed the same.
std::string RunDifference(const RunValues& actual, const RunValues& expected) {
    if (actual.Pictures.size() != expected.Pictures.size() || actual.Segments.size() != expected.Segments.size())
        return std::to_string(actual.Pictures.size()) + " frames and " + std::to_string(actual.Segments.size()) +
               " segments, expected " + std::to_string(expected.Pictures.size()) + " and " +
               std::to_string(expected.Segments.size());
    for (std::size_t s = 0; s < actual.Segments.size(); ++s) {
        if (actual.Segments[s] == expected.Segments[s]) continue;
        std::size_t frame = 0;
        while (frame + 1 < expected.SegmentsThrough.size() && expected.SegmentsThrough[frame] <= s) ++frame;
        const std::size_t first = frame == 0 ? 0 : expected.SegmentsThrough[frame - 1];
        const auto& a = actual.Segments[s];
        const auto& e = expected.Segments[s];
        char text[400];
        std::snprintf(text, sizeof text,
                      "frame %zu, segment %zu: (%a, %a) to (%a, %a), length %a; expected (%a, %a) to (%a, %a), "
                      "length %a",
                      frame + 1, s - first, a[0], a[1], a[2], a[3], a[4], e[0], e[1], e[2], e[3], e[4]);
        return text;
    }
    for (std::size_t f = 0; f < actual.Pictures.size(); ++f)
        if (actual.Pictures[f] != expected.Pictures[f])
            return "frame " + std::to_string(f + 1) + ": the picture differs";
    return "";
}

/// What a process may start with: every exception masked, and rounding upward or the x87 unit
/// rounding every result to a 53-bit significand (the precision another system's runtime may leave).
void StartLikeAnotherRuntime(bool upward, bool doublePrecision) {
    MaskFloatingPointTraps();
    if (upward) std::fesetround(FE_UPWARD);
#if defined(VARNOTEL_ARITHMETIC_NATIVE)
    if (doublePrecision) {
#if defined(_WIN32)
        // Precision control, bits 8 and 9 of the x87 control word: 10 is a 53-bit significand.
        unsigned short word;
        __asm__ volatile("fnstcw %0" : "=m"(word));
        word = static_cast<unsigned short>((word & ~0x0300u) | 0x0200u);
        __asm__ volatile("fldcw %0" : : "m"(word));
#else
        fpu_control_t word;
        _FPU_GETCW(word);
        word = (word & ~static_cast<fpu_control_t>(_FPU_EXTENDED)) | _FPU_DOUBLE;
        _FPU_SETCW(word);
#endif
    }
#else
    (void)doublePrecision;  // the portable arithmetic has no precision control to spoil
#endif
}

TEST(FloatingPointEnvironment, SettingItGivesThePictureWhateverTheProcessStartedWith) {
    GTEST_FLAG_SET(death_test_style, VARNOTEL_DEATH_TEST_STYLE);
    // The reference: this process established the environment before the first test.
    const RunValues reference = ScriptedRun();
    ASSERT_EQ(reference.Pictures.size(), static_cast<std::size_t>(ScriptedRunFrames));
    // The child exits 0 when it computed the reference's values, and otherwise says where they part.
    const auto runInChild = [&reference](bool upward, bool doublePrecision, bool establish) {
        StartLikeAnotherRuntime(upward, doublePrecision);
        if (establish) EstablishFloatingPointEnvironment();
        const std::string difference = RunDifference(ScriptedRun(), reference);
        std::fprintf(stderr, "%s\n", difference.empty() ? "the same values" : difference.c_str());
        std::exit(difference.empty() ? 0 : 1);
    };
    EXPECT_EXIT(runInChild(true, true, true), testing::ExitedWithCode(0), "the same values")
        << "started rounding upward at 53 bits, then the environment set";
    // Each of the two starts alone changes what is computed when the environment is left as it is:
    // without that the check above could not fail.
    EXPECT_EXIT(runInChild(true, false, false), testing::ExitedWithCode(1), "")
        << "started rounding upward, the environment left as it was";
#if defined(VARNOTEL_ARITHMETIC_NATIVE)
    EXPECT_EXIT(runInChild(false, true, false), testing::ExitedWithCode(1), "")
        << "started at 53 bits, the environment left as it was";
#endif
}

}  // namespace
#endif
