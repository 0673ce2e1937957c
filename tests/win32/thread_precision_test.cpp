// The arithmetic on a thread that Windows makes: such a thread starts with the x87 unit at a 53-bit
// significand, and only the floating-point environment the program sets makes its frames exact.
#include "app/frame_loop.h"
#include "arithmetic/float_environment.h"
#include "geometry/path_drawing.h"
#include "platform/headless/headless_control.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <cstdint>
#include <vector>

namespace {

/// x87 precision control field (bits 8 and 9) and its 53-bit and 64-bit settings.
constexpr unsigned short PrecisionControlMask = 0x0300;
constexpr unsigned short DoublePrecision = 0x0200;
constexpr unsigned short ExtendedPrecision = 0x0300;
/// Frames run: the points move every frame, through places where the rounding of a 53-bit
/// significand and of a 64-bit one part.
constexpr std::int64_t FramesRun = 300;
/// Start of the pointer positions' generator, which any test run repeats.
constexpr std::uint32_t PositionStart = 12345;

unsigned short X87ControlWord() {
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

/// What a run of the frame loop over the headless backend gave, frame by frame.
struct LoopRun {
    bool Establish = false;  ///< set the program's environment first, as the program's threads do
    unsigned short ControlWordAtStart = 0;
    unsigned short ControlWordAfter = 0;
    std::vector<double> Phases;
    std::vector<std::uint64_t> Pictures;  ///< FNV-1a hash of each frame's page
};

std::uint64_t HashPage(const std::uint32_t* page) {
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < 800 * 600; ++i) hash = (hash ^ page[i]) * 1099511628211ull;
    return hash;
}

void RecordFrame(std::int64_t, const std::uint32_t* page, void* context) {
    auto* run = static_cast<LoopRun*>(context);
    run->Phases.push_back(Scene.Phase);
    run->Pictures.push_back(HashPage(page));
}

// Left and right presses in turn at positions from a fixed sequence, one per frame from the second.
void SchedulePointer() {
    std::uint32_t state = PositionStart;
    auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint16_t>((state >> 8) % below);
    };
    for (std::int64_t frame = 2; frame <= FramesRun; ++frame) {
        std::uint16_t x = next(800), y = next(600);
        HeadlessScheduleMouse(frame, x, y, frame % 2 == 0 ? 1 : 2);
    }
}

void RunLoop(LoopRun& run) {
    run.ControlWordAtStart = X87ControlWord();
    if (run.Establish) EstablishFloatingPointEnvironment();
    run.ControlWordAfter = X87ControlWord();
    FreshScene();
    SchedulePointer();
    HeadlessSetFrameHook(&RecordFrame, &run);
    HeadlessEndAfterFrame(FramesRun);
    RunFrameLoop();
    HeadlessSetFrameHook(nullptr, nullptr);
    // The traps must not outlive the run on a thread that goes on to other work.
    if (run.Establish) MaskFloatingPointTraps();
}

DWORD WINAPI RunLoopThread(void* context) {
    RunLoop(*static_cast<LoopRun*>(context));
    return 0;
}

// Runs the loop on a thread made by CreateThread, as any Windows library or host might make it.
void RunOnWindowsThread(LoopRun& run) {
    HANDLE thread = CreateThread(nullptr, 0, &RunLoopThread, &run, 0, nullptr);
    ASSERT_NE(thread, nullptr) << "CreateThread failed, error " << GetLastError();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(WindowsThread, StartsAtADoubleSignificandAndTheEnvironmentMakesItExtended) {
    LoopRun run;
    run.Establish = true;
    ASSERT_NO_FATAL_FAILURE(RunOnWindowsThread(run));
    EXPECT_EQ(run.ControlWordAtStart & PrecisionControlMask, DoublePrecision)
        << std::hex << "control word 0x" << run.ControlWordAtStart << " at the thread's start";
    EXPECT_EQ(run.ControlWordAfter & PrecisionControlMask, ExtendedPrecision)
        << std::hex << "control word 0x" << run.ControlWordAfter << " after EstablishFloatingPointEnvironment";
}

TEST(WindowsThread, FramesAreTheMainThreadsPixelForPixel) {
    LoopRun main;
    main.Establish = true;
    RunLoop(main);
    LoopRun other;
    other.Establish = true;
    ASSERT_NO_FATAL_FAILURE(RunOnWindowsThread(other));

    ASSERT_EQ(main.Phases.size(), std::size_t(FramesRun));
    ASSERT_EQ(other.Phases.size(), std::size_t(FramesRun));
    // The extended step's cycle: the tenth sum just below 8, the eleventh wraps to 0.
    EXPECT_EQ(other.Phases[4], std::nextafter(4.0, 0.0));
    EXPECT_EQ(other.Phases[9], std::nextafter(8.0, 0.0));
    EXPECT_EQ(other.Phases[10], 0.0);
    for (std::size_t f = 0; f < other.Pictures.size(); ++f) {
        EXPECT_EQ(other.Phases[f], main.Phases[f]) << "frame " << f + 1;
        EXPECT_EQ(other.Pictures[f], main.Pictures[f]) << "frame " << f + 1 << ": the pictures differ";
    }
}

/// Dots of one segment drawn on a thread made by CreateThread.
struct SegmentRun {
    bool Establish = false;
    std::vector<Plot> Dots;
};

DWORD WINAPI DrawSegmentThread(void* context) {
    auto* run = static_cast<SegmentRun*>(context);
    if (run->Establish) EstablishFloatingPointEnvironment();
    FreshScene();
    PlotRecorder recorder;
    // From x = 0.5 along a unit step with the first offset 2^-50 + 2^-64: at the 64-bit significand the
    // next offset, 8 + 2^-50 + 2^-64, rounds to 8 and then, stored as a double, to 8 again (ties to
    // even), so the second dot lands on the tie 8.5 and goes to 8. At 53 bits it rounds once, to
    // 8 + 2^-49, and the dot goes to 9.
    Scene.DotSpacing = DotSpacingValue;
    Scene.DotOffset = 0x1p-50 + 0x1p-64;
    DrawDottedSegment(0.5, 0.0, 20.5, 0.0);
    run->Dots = recorder.Plots;
    if (run->Establish) MaskFloatingPointTraps();
    return 0;
}

std::string Xs(const std::vector<Plot>& dots) {
    std::string text;
    for (const Plot& p : dots) text += std::to_string(p.X) + " ";
    return text;
}

TEST(WindowsThread, TheEnvironmentDecidesADotThatA53BitThreadPutsElsewhere) {
    for (bool establish : {true, false}) {
        SegmentRun run;
        run.Establish = establish;
        HANDLE thread = CreateThread(nullptr, 0, &DrawSegmentThread, &run, 0, nullptr);
        ASSERT_NE(thread, nullptr) << "CreateThread failed, error " << GetLastError();
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        EXPECT_EQ(Xs(run.Dots), establish ? "1 8 16 " : "1 9 16 ")
            << (establish ? "with" : "without") << " the environment: dot columns";
    }
}

}  // namespace
