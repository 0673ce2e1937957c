// The program's frame loop over the web backend, with display frames simulated under node: how many
// frames each display frame runs, that frames never shown move the dots on exactly and leave only their
// walk undone, and that nothing wakes while the motion is held.
#include "app/frame_loop.h"
#include "platform/page_store.h"
#include "platform/web/frame_clock.h"
#include "platform/web/web_bridge.h"
#include "scene/scene_state.h"

#include <emscripten.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

/// A display frame of a 60 Hz screen, and one far shorter than a frame of the program, ms.
constexpr double SixtyHertzMs = 1000.0 / 60.0;
constexpr double EveryFrameShownMs = 1.0;
/// Frames run in each comparison: 36 cycles of the dots.
constexpr int RunFrames = 400;
/// The frame before which the source is dragged elsewhere.
constexpr int DragFrame = 150;

struct FrameRecord {
    bool Plotted;                       ///< a display frame was awaited in its pause: it was shown
    std::vector<unsigned char> State;   ///< the scene record's bytes after the frame
    std::vector<unsigned char> Motion;  ///< the same with the path walk's working values zeroed
    std::uint64_t ShownPage;            ///< FNV-1a of the page shown after the frame
};

std::vector<unsigned char> Bytes(const SceneState& s) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&s);
    return {bytes, bytes + sizeof s};
}

/// The record as a frame not shown must leave it: the points, the image table, the phase, the pages
/// and the key, with what only the walk writes (or writes last) zeroed.
std::vector<unsigned char> MotionBytes(SceneState s) {
    s.ImageIndex = s.CrossingsLeft = 0;
    for (double* walked : {&s.DotOffset,    &s.ImagePointX,  &s.ImagePointY,
                           &s.FoldedStartX, &s.FoldedStartY, &s.PrevX,
                           &s.PrevY,        &s.GridX,        &s.GridY,
                           &s.StepX,        &s.StepY,        &s.SlopeDyDx,
                           &s.SlopeDxDy,    &s.VertX,        &s.VertY,
                           &s.HorzX,        &s.HorzY,        &s.CrossX,
                           &s.CrossY,       &s.Distance,     &s.ReciprocalLength,
                           &s.UnitX,        &s.UnitY})
        *walked = 0.0;
    return Bytes(s);
}

std::uint64_t HashShownPage() {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint32_t p : Pages.Pixels[Pages.ShownPage]) h = (h ^ p) * 1099511628211ull;
    return h;
}

EM_JS(void, SetDisplayInterval, (double ms), { Module['displayIntervalMs'] = ms; });

int DisplayFramesAsked() {
    return EM_ASM_INT({ return Module['displayFramesAsked'] || 0; });
}

// The program from its start for `frames` frames, display frames `intervalMs` apart.
std::vector<FrameRecord> RunProgramFrames(double intervalMs, int frames) {
    SetDisplayInterval(intervalMs);
    std::memset(&Scene, 0, sizeof Scene);
    EXPECT_TRUE(OpenFrameLoop());
    std::vector<FrameRecord> records;
    for (int k = 1; k <= frames; ++k) {
        if (k == DragFrame) WebMouseEvent(120, 450, 1);
        if (k == DragFrame + 1) WebMouseEvent(120, 450, 0);
        const std::uint32_t wakeUps = WebDisplayWakeUps();
        EXPECT_FALSE(RunOneFrame()) << "frame " << k;
        records.push_back({WebDisplayWakeUps() != wakeUps, Bytes(Scene), MotionBytes(Scene), HashShownPage()});
    }
    CloseFrameLoop();
    return records;
}

TEST(WebFrames, FramesNeverShownAdvanceTheMotionExactlyAndTheShownOnesAreThePrograms) {
    BeginRun();
    const std::vector<FrameRecord> every = RunProgramFrames(EveryFrameShownMs, RunFrames);
    const std::uint32_t wakeUpsBefore = WebDisplayWakeUps();
    const std::vector<FrameRecord> sixty = RunProgramFrames(SixtyHertzMs, RunFrames);
    const std::uint32_t wakeUps = WebDisplayWakeUps() - wakeUpsBefore;

    int unplotted = 0;
    for (int k = 0; k < RunFrames; ++k) {
        EXPECT_TRUE(every[k].Plotted) << "frame " << k + 1 << " with a display frame every ms";
        EXPECT_EQ(sixty[k].Motion, every[k].Motion) << "the motion after frame " << k + 1;
        if (sixty[k].Plotted) {
            EXPECT_EQ(sixty[k].State, every[k].State) << "the scene after frame " << k + 1 << ", shown";
            EXPECT_EQ(sixty[k].ShownPage, every[k].ShownPage) << "the picture of frame " << k + 1;
        } else {
            ++unplotted;
        }
    }
    EXPECT_GT(unplotted, RunFrames / 2) << "most frames at 60 Hz are never shown";

    // The first frame runs at the start and the second at the first display frame, every later one on
    // the clock: a frame each 4 ms pause and the rest of a desktop frame. The last frame's pause waits
    // for one display frame more, which runs none of them.
    const double elapsedMs = (wakeUps - 2) * SixtyHertzMs;
    const double expected = 2 + elapsedMs / (FrameDelay + DesktopFrameRestMs);
    EXPECT_NEAR(RunFrames, expected, 1.0) << wakeUps << " display frames";
}

TEST(WebFrames, AHeldMotionAsksForNoDisplayFrameAndGoesOnWhereItStopped) {
    SetDisplayInterval(SixtyHertzMs);
    std::memset(&Scene, 0, sizeof Scene);
    ASSERT_TRUE(OpenFrameLoop());
    for (int k = 0; k < 20; ++k) RunOneFrame();
    const std::uint32_t frames = WebFramesShown();
    const int asked = DisplayFramesAsked();
    // Held by the pause button, then by the room going out of sight, then let go: each by the page's
    // own events, 40 ms apart, while the loop waits in its pause.
    WebSetPaused(1);
    EM_ASM({
        setTimeout(
            function() {
                Module['_WebSetWatched'](0);
                Module['_WebSetPaused'](0);
            },
            40);
        setTimeout(
            function() {
                Module['askedWhileHeld'] = Module['displayFramesAsked'];
                Module['_WebSetWatched'](1);
            },
            80);
    });
    RunOneFrame();
    EXPECT_EQ(EM_ASM_INT({ return Module['askedWhileHeld']; }), asked + 0) << "display frames asked while held";
    EXPECT_EQ(WebFramesShown(), frames + 1) << "the frame that reached the pause, then the one after it";
    // Let go, the clock starts afresh: the first display frame runs one frame, not those of the hold.
    const std::uint32_t before = WebFramesShown();
    RunOneFrame();
    EXPECT_EQ(WebFramesShown(), before + 1);
    CloseFrameLoop();
}

}  // namespace
