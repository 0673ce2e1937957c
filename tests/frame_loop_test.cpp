// The frame loop over the headless backend: defaults, buttons, pages, keys and the exit.
#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// What the loop left after each frame's key step: positions and the key read.
struct FrameSample {
    double SourceX, SourceY, ListenerX, ListenerY;
    int DrawPage, ShownPage;
    bool ShownBlack;
    std::vector<std::uint32_t> Picture;
};

std::vector<FrameSample>* Samples = nullptr;

bool PageIsBlack(const std::uint32_t* page) {
    return std::all_of(page, page + SurfacePixels, [](std::uint32_t p) { return p == 0; });
}

// Runs when a frame's drawing is complete, before the loop flips the pages.
void SampleFrame(std::int64_t, const std::uint32_t* page, void*) {
    FrameSample s{Scene.SourceX,
                  Scene.SourceY,
                  Scene.ListenerX,
                  Scene.ListenerY,
                  HeadlessDrawPage(),
                  HeadlessShownPage(),
                  PageIsBlack(HeadlessPage(HeadlessShownPage())),
                  {}};
    s.Picture.assign(page, page + SurfacePixels);
    Samples->push_back(std::move(s));
}

struct FrameLoopTest : testing::Test {
    std::vector<FrameSample> Frames;
    void SetUp() override {
        FreshScene();
        Samples = &Frames;
        HeadlessSetFrameHook(&SampleFrame, nullptr);
    }
    void TearDown() override {
        HeadlessSetFrameHook(nullptr, nullptr);
        Samples = nullptr;
    }
    int Run(std::int64_t frames) {
        HeadlessEndAfterFrame(frames);
        return RunFrameLoop();
    }
};

TEST_F(FrameLoopTest, FirstFrameInstallsTheDefaultsWhateverThePointer) {
    HeadlessScheduleMouse(1, 400, 100, 0);
    EXPECT_EQ(Run(3), 0);
    ASSERT_EQ(Frames.size(), 3u);
    for (const FrameSample& f : Frames) {
        EXPECT_EQ(f.SourceX, 1.0 / 3.0);
        EXPECT_EQ(f.SourceY, 1.0 / 3.0);
        EXPECT_EQ(f.ListenerX, 2.0 / 3.0);
        EXPECT_EQ(f.ListenerY, 2.0 / 3.0);
    }
    EXPECT_FALSE(HeadlessWindowOpen()) << "the window is shut after the loop";
}

TEST_F(FrameLoopTest, ButtonCodesChooseThePointThatMoves) {
    struct ButtonCase {
        std::uint16_t Code;
        bool MovesSource, MovesListener;
    };
    const ButtonCase cases[] = {{0, false, false}, {1, true, false},  {2, false, true},
                                {3, false, true},  {4, false, true},  {8, false, true},
                                {9, false, true},  {16, false, true}, {65535, false, true}};
    for (const ButtonCase& c : cases) {
        FreshScene();
        Frames.clear();
        Samples = &Frames;
        HeadlessSetFrameHook(&SampleFrame, nullptr);
        HeadlessScheduleMouse(2, LastColumn, LastRow, c.Code);
        ASSERT_EQ(Run(2), 0);
        const FrameSample& f = Frames.at(1);
        // The last column and the last row map to room coordinate 1 exactly.
        EXPECT_EQ(f.SourceX == 1.0 && f.SourceY == 1.0, c.MovesSource)
            << "button code " << c.Code << ": source (" << f.SourceX << ", " << f.SourceY << ")";
        EXPECT_EQ(f.ListenerX == 1.0 && f.ListenerY == 1.0, c.MovesListener)
            << "button code " << c.Code << ": listener (" << f.ListenerX << ", " << f.ListenerY << ")";
        if (!c.MovesSource) {
            EXPECT_EQ(f.SourceX, 1.0 / 3.0) << "button code " << c.Code;
        }
        if (!c.MovesListener) {
            EXPECT_EQ(f.ListenerX, 2.0 / 3.0) << "button code " << c.Code;
        }
    }
}

TEST_F(FrameLoopTest, DraggingFollowsThePointerAndReleasingLeavesThePoint) {
    HeadlessScheduleMouse(2, 100, 50, 1);
    HeadlessScheduleMouse(3, 200, 60, 1);
    HeadlessScheduleMouse(4, 300, 70, 0);
    HeadlessScheduleMouse(5, 700, 500, 2);
    ASSERT_EQ(Run(5), 0);
    EXPECT_EQ(Frames[1].SourceX, 100.0 / LastColumn);
    EXPECT_EQ(Frames[2].SourceX, 200.0 / LastColumn);
    EXPECT_EQ(Frames[2].SourceY, 60.0 / LastRow);
    EXPECT_EQ(Frames[3].SourceX, 200.0 / LastColumn) << "released: the source stays";
    EXPECT_EQ(Frames[4].SourceX, 200.0 / LastColumn);
    EXPECT_EQ(Frames[4].ListenerX, 700.0 / LastColumn);
    EXPECT_EQ(Frames[4].ListenerY, 500.0 / LastRow);
}

TEST_F(FrameLoopTest, LeftClickInColumnZeroResetsBothPointsNextFrame) {
    HeadlessScheduleMouse(2, 600, 100, 2);  // listener away from its default
    HeadlessScheduleMouse(3, 0, 300, 1);    // source to x = 0 exactly
    HeadlessScheduleMouse(4, 0, 300, 0);    // released: next frame installs the defaults
    HeadlessScheduleMouse(6, 0, 300, 1);    // again, held over the following frame
    ASSERT_EQ(Run(7), 0);
    EXPECT_EQ(Frames[2].SourceX, 0.0);
    EXPECT_EQ(Frames[2].ListenerX, 600.0 / LastColumn);
    EXPECT_EQ(Frames[3].SourceX, 1.0 / 3.0);
    EXPECT_EQ(Frames[3].ListenerX, 2.0 / 3.0);
    // Held: the defaults go in, then the source follows the pointer back to 0; the listener stays at its default.
    EXPECT_EQ(Frames[5].SourceX, 0.0);
    EXPECT_EQ(Frames[6].SourceX, 0.0);
    EXPECT_EQ(Frames[6].SourceY, 300.0 / LastRow);
    EXPECT_EQ(Frames[6].ListenerX, 2.0 / 3.0);
}

TEST_F(FrameLoopTest, PagesShowEachPictureWhenItIsComplete) {
    ASSERT_EQ(Run(5), 0);
    ASSERT_EQ(Frames.size(), 5u);
    // Frame 1 draws on the page it shows; frame 2 shows a page nothing drew; then the last complete picture.
    EXPECT_EQ(Frames[0].DrawPage, 0);
    EXPECT_EQ(Frames[0].ShownPage, 0);
    EXPECT_EQ(Frames[1].DrawPage, 0);
    EXPECT_EQ(Frames[1].ShownPage, 1);
    EXPECT_TRUE(Frames[1].ShownBlack);
    EXPECT_EQ(Frames[2].DrawPage, 1);
    EXPECT_EQ(Frames[2].ShownPage, 0);
    EXPECT_EQ(Frames[3].DrawPage, 0);
    EXPECT_EQ(Frames[3].ShownPage, 1);
    EXPECT_EQ(Frames[4].DrawPage, 1);
    // Each frame starts from a cleared page: the pictures differ only by the phase, never by leftovers.
    for (std::size_t f = 0; f < Frames.size(); ++f)
        EXPECT_GT(std::count(Frames[f].Picture.begin(), Frames[f].Picture.end(), DotColour), 4000)
            << "dots of frame " << f + 1;
    EXPECT_NE(PictureDifference(Frames[3].Picture.data(), Frames[4].Picture.data()), "") << "frames 4 and 5";
    // After the last frame its picture is on screen and the page of the frame before is cleared.
    EXPECT_EQ(PictureDifference(HeadlessPage(1), Frames[4].Picture.data()), "") << "page 1 shows frame 5";
    EXPECT_TRUE(PageIsBlack(HeadlessPage(0))) << "page 0 cleared for the next frame";
}

TEST_F(FrameLoopTest, KeysAreReadOneAFrameAndOnlyEscEndsTheLoop) {
    struct KeyCase {
        const char* Name;
        std::vector<std::pair<std::int64_t, std::uint8_t>> Keys;  ///< frame, byte
        std::size_t Frames;                                       ///< frames run, the last reading Esc
        std::int64_t TakeKeys;                                    ///< TakeKey calls
    };
    const KeyCase cases[] = {
        // An arrow key, the close box and a character: a pair is read within one frame.
        {"pairs and close requests leave the loop running",
         {{2, 0}, {2, 75}, {3, 0}, {3, 107}, {4, 'a'}, {9, 27}},
         9,
         6},
        {"three keys in one frame end in the third frame that reads keys", {{3, 'x'}, {3, 'y'}, {3, 27}}, 5, 3},
        // A 0 with nothing after it makes the loop wait for its second byte; the headless backend hands
        // over the next scripted input rather than waiting, here an Esc due much later.
        {"a lone zero waits for the next byte", {{2, 0}, {50, 27}}, 2, 2},
    };
    for (const KeyCase& c : cases) {
        FreshScene();
        Frames.clear();
        HeadlessSetFrameHook(&SampleFrame, nullptr);
        for (const auto& [frame, key] : c.Keys) HeadlessScheduleKey(frame, key);
        EXPECT_EQ(Run(1000), 0) << c.Name;
        EXPECT_EQ(Frames.size(), c.Frames) << c.Name;
        EXPECT_EQ(HeadlessTakeKeyCount(), c.TakeKeys) << c.Name;
    }
}

TEST_F(FrameLoopTest, ALoneZeroWithNothingAfterItLeavesTheRunGoing) {
    // The 0 is read, then its second byte is asked for with the queue empty and the script used up:
    // that read gives 0 and the loop goes on. An Esc typed frames later must still end the run, so the
    // empty read must have left the queue as it was.
    HeadlessScheduleKey(2, 0);
    HeadlessSetFrameHook(
        [](std::int64_t frame, const std::uint32_t* page, void* context) {
            SampleFrame(frame, page, context);
            if (frame == 4) HeadlessScheduleKey(6, 27);
        },
        nullptr);
    EXPECT_EQ(Run(50), 0);
    EXPECT_EQ(Frames.size(), 6u) << "Esc typed before frame 6";
    EXPECT_EQ(HeadlessTakeKeyCount(), 3) << "0 and the empty read in frame 2, Esc in frame 6";
    EXPECT_EQ(HeadlessKeysQueued(), 0);
}

TEST_F(FrameLoopTest, PausesEveryFrame) {
    ASSERT_EQ(Run(10), 0);
    EXPECT_EQ(HeadlessPausedMs(), 40);
}

TEST_F(FrameLoopTest, NoWindowEndsWithOneLineAndCodeOne) {
#if defined(__EMSCRIPTEN__)
    // emscripten's standard streams are the JavaScript console's, not descriptors a test can redirect.
    GTEST_SKIP() << "standard output and error cannot be captured in WebAssembly";
#endif
    HeadlessFailOpen("no display");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int code = Run(5);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "varnotel: cannot open the graphics window: no display\n");
    EXPECT_EQ(out, "");
    EXPECT_TRUE(Frames.empty());
}

TEST_F(FrameLoopTest, ConsoleStaysQuiet) {
#if defined(__EMSCRIPTEN__)
    // emscripten's standard streams are the JavaScript console's, not descriptors a test can redirect.
    GTEST_SKIP() << "standard output and error cannot be captured in WebAssembly";
#endif
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    HeadlessScheduleMouse(2, 10, 10, 1);
    int code = Run(12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, 0);
}

}  // namespace
