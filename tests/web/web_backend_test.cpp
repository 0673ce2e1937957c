// The web backend as its browser half sees it: mouse samples, key bytes, the picture handed to the
// canvas, the held motion, the end of the run and starting again; and its clock, which frames each
// display frame runs.
#include "platform/page_store.h"
#include "platform/platform.h"
#include "platform/web/frame_clock.h"
#include "platform/web/web_bridge.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class WebBackend : public testing::Test {
protected:
    void SetUp() override {
        std::int16_t driver = 3, mode = 6;
        OpenGraphicsWindow(driver, mode, "VARNOTEL");
    }
    void TearDown() override {
        WebSetPaused(0);
        ShutGraphicsWindow();
    }
};

// The four bytes the canvas gets for pixel (x, y) of `picture`.
void ExpectCanvasPixel(const std::uint8_t* picture, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t* p = picture + 4 * (y * SurfaceWidth + x);
    EXPECT_EQ(p[0], r) << "red of (" << x << ", " << y << ")";
    EXPECT_EQ(p[1], g) << "green of (" << x << ", " << y << ")";
    EXPECT_EQ(p[2], b) << "blue of (" << x << ", " << y << ")";
    EXPECT_EQ(p[3], 255) << "alpha of (" << x << ", " << y << ")";
}

TEST_F(WebBackend, MouseSamplesOnTheCanvasAreKeptAndThoseOffItDropped) {
    EXPECT_EQ(QueryMouseX(), 0);
    EXPECT_EQ(QueryMouseButtons(), 0);
    struct Case {
        int X, Y, Buttons;
        std::uint16_t ExpectX, ExpectY, ExpectButtons;
    };
    const Case cases[] = {
        {10, 20, 1, 10, 20, 1},    {799, 599, 2, 799, 599, 2}, {800, 300, 0, 799, 599, 2}, {300, 600, 0, 799, 599, 2},
        {-1, 300, 0, 799, 599, 2}, {0, 0, 9, 0, 0, 9},         {0, -5, 0, 0, 0, 9},        {7, 8, 31, 7, 8, 31},
    };
    for (const Case& c : cases) {
        WebMouseEvent(c.X, c.Y, c.Buttons);
        EXPECT_EQ(QueryMouseX(), c.ExpectX) << "after (" << c.X << ", " << c.Y << ") code " << c.Buttons;
        EXPECT_EQ(QueryMouseY(), c.ExpectY) << "after (" << c.X << ", " << c.Y << ") code " << c.Buttons;
        EXPECT_EQ(QueryMouseButtons(), c.ExpectButtons) << "after (" << c.X << ", " << c.Y << ") code " << c.Buttons;
    }
}

TEST_F(WebBackend, KeysQueueAsBytesAndPairsInTheOrderTyped) {
    EXPECT_FALSE(KeyWaiting());
    WebKeyChar('a');
    WebKeyPair(75);
    WebKeyChar(27);
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(TakeKey(), 'a');
    EXPECT_EQ(TakeKey(), 0);
    EXPECT_EQ(TakeKey(), 75);
    EXPECT_EQ(TakeKey(), 27);
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(WebBackend, ThePictureIsHandedOverInCanvasByteOrderOnlyWhenTheShownPageChanged) {
    const std::uint8_t* first = WebChangedPicture();
    ASSERT_NE(first, nullptr) << "the first picture of an open page";
    ExpectCanvasPixel(first, 0, 0, 0, 0, 0);
    EXPECT_EQ(WebChangedPicture(), nullptr) << "nothing changed";

    // Page 0 is drawn to and shown: a plot changes what is shown.
    PlotPixel(3, 4, 0x123456);
    const std::uint8_t* plotted = WebChangedPicture();
    ASSERT_NE(plotted, nullptr) << "after a plot on the page shown";
    ExpectCanvasPixel(plotted, 3, 4, 0x12, 0x34, 0x56);
    ExpectCanvasPixel(plotted, 4, 4, 0, 0, 0);

    // Drawing on a page not shown changes nothing until that page is shown.
    SelectDrawPage(1);
    PlotPixel(799, 599, 0xA8A8A8);
    EXPECT_EQ(WebChangedPicture(), nullptr) << "after a plot on a page not shown";
    SelectShownPage(1);
    const std::uint8_t* flipped = WebChangedPicture();
    ASSERT_NE(flipped, nullptr) << "after showing page 1";
    ExpectCanvasPixel(flipped, 799, 599, 168, 168, 168);
    ExpectCanvasPixel(flipped, 3, 4, 0, 0, 0);
    EXPECT_EQ(WebFramesShown(), 1u);
}

TEST_F(WebBackend, APageWithMoreDotsThanItsPlotListIsCopiedWholeAndClearedWhole) {
    // Page 0: more dots than the list keeps, the last ones beyond it.
    const int dots = PlottedListCapacity + 10;
    for (int k = 0; k < dots; ++k)
        PlotPixel(static_cast<std::int16_t>(k % SurfaceWidth), static_cast<std::int16_t>(k / SurfaceWidth), 0xA8A8A8);
    const int lastX = (dots - 1) % SurfaceWidth, lastY = (dots - 1) / SurfaceWidth;
    const std::uint8_t* full = WebChangedPicture();
    ASSERT_NE(full, nullptr);
    ExpectCanvasPixel(full, lastX, lastY, 168, 168, 168);

    SelectDrawPage(1);
    PlotPixel(400, 300, 0xA8A8A8);
    SelectShownPage(1);
    const std::uint8_t* next = WebChangedPicture();
    ASSERT_NE(next, nullptr);
    ExpectCanvasPixel(next, lastX, lastY, 0, 0, 0);
    ExpectCanvasPixel(next, 0, 0, 0, 0, 0);
    ExpectCanvasPixel(next, 400, 300, 168, 168, 168);

    // Back to page 0, now cleared but for one dot: the listed path rewrites only what it must.
    SelectDrawPage(0);
    ClearDrawPage();
    PlotPixel(1, 2, 0x0000FF);
    SelectShownPage(0);
    const std::uint8_t* back = WebChangedPicture();
    ASSERT_NE(back, nullptr);
    ExpectCanvasPixel(back, 400, 300, 0, 0, 0);
    ExpectCanvasPixel(back, lastX, lastY, 0, 0, 0);
    ExpectCanvasPixel(back, 1, 2, 0, 0, 255);
}

TEST_F(WebBackend, AfterTheEndThePictureStaysAndNothingMoreArrives) {
    PlotPixel(5, 5, 0xA8A8A8);
    ASSERT_NE(WebChangedPicture(), nullptr);
    EXPECT_EQ(WebState(), static_cast<int>(WebRunState::Running));
    ShutGraphicsWindow();
    EXPECT_EQ(WebState(), static_cast<int>(WebRunState::Ended));
    EXPECT_EQ(WebChangedPicture(), nullptr) << "the last picture stays as it was";
    WebKeyChar('x');
    WebMouseEvent(50, 60, 1);
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(QueryMouseX(), 0);
    // With no page open TakeKey gives 0 at once rather than waiting for a key that cannot come.
    EXPECT_EQ(TakeKey(), 0);
}

/// A frame of the program on the page's clock: its 4 ms pause and the rest of a desktop frame, ms.
constexpr double Period = 4 + DesktopFrameRestMs;

struct Served {
    int Frames;      ///< frames run at the display frame
    int ShownIndex;  ///< which of them (from 0) was marked shown, -1 for none
};

// One display frame at `nowMs` as the pause serves it: the due frames run, each told beforehand
// whether it is the one shown, and the loop waits once a shown frame has run.
Served ServeDisplayFrame(FrameClock& clock, double nowMs) {
    ClockWake(clock, nowMs);
    Served s{0, -1};
    while (ClockFrameDue(clock)) {
        const bool shown = ClockFrameShown(clock, 4);
        ClockFrameRan(clock, 4);
        if (shown) s.ShownIndex = s.Frames;
        ++s.Frames;
        if (shown) break;
    }
    return s;
}

TEST(FrameClock, EachDisplayFrameRunsTheFramesDueAndShowsTheLastOfThem) {
    struct Case {
        const char* Name;
        double GapMs;      ///< since the display frame before
        int ExpectFrames;  ///< frames run at this display frame
    };
    // From a first display frame at 1000 ms, which runs the frame due then; the next are due every 4.22 ms.
    const Case cases[] = {
        {"a 60 Hz display frame", 1000.0 / 60, 3},  // by 1016.67: 1004.22, 1008.44, 1012.66
        {"the next one", 1000.0 / 60, 4},           // by 1033.33: 1016.88 .. 1029.54
        {"a display frame 1 ms later", 1.0, 1},     // by 1034.33: 1033.76
        {"one 1 ms after that", 1.0, 0},            // 1037.98 is not due by 1035.33
        {"one at 120 Hz", 1000.0 / 120, 2},         // by 1043.67: 1037.98, 1042.2
        {"a thread busy for 200 ms", 200.0, 47},    // caught up: 47 frames fall in 200 ms
        {"a thread busy for 900 ms", 900.0, 214},   // still caught up
        {"a tab hidden for 3 s", 3000.0, 1},        // not caught up: the motion goes on from there
    };
    FrameClock clock;
    double now = 1000;
    Served first = ServeDisplayFrame(clock, now);
    EXPECT_EQ(first.Frames, 1) << "the first display frame";
    for (const Case& c : cases) {
        now += c.GapMs;
        const Served s = ServeDisplayFrame(clock, now);
        EXPECT_EQ(s.Frames, c.ExpectFrames) << c.Name;
        if (s.Frames > 0) EXPECT_EQ(s.ShownIndex, s.Frames - 1) << c.Name << ": the last frame run is the one shown";
        EXPECT_FALSE(ClockFrameDue(clock)) << c.Name << ": nothing left due after the frame shown";
    }
    // The frame due after the busy thread's display frames, the 273rd at 1000 + 272 x 4.22 ms, waited
    // until the last.
    EXPECT_NEAR(clock.SkippedMs, now - 2147.84, 1e-6) << "the time not caught up";
}

TEST(FrameClock, OverAMinuteThePaceIsTheDesktopsWhateverTheDisplayRate) {
    for (const double hz : {60.0, 59.94, 75.0, 144.0}) {
        FrameClock clock;
        int frames = 0;
        const int displayFrames = static_cast<int>(60 * hz);
        for (int k = 0; k <= displayFrames; ++k) frames += ServeDisplayFrame(clock, 500 + k * 1000 / hz).Frames;
        // One frame at the first display frame, then one each period of the minute.
        const int expected = 1 + static_cast<int>(displayFrames * (1000 / hz) / Period);
        EXPECT_NEAR(frames, expected, 1) << hz << " Hz";
    }
}

TEST(FrameClock, AfterAHoldTheFirstDisplayFrameRunsOneFrame) {
    FrameClock clock;
    ServeDisplayFrame(clock, 0);
    ServeDisplayFrame(clock, 16.7);
    ClockHold(clock);
    EXPECT_FALSE(ClockFrameDue(clock)) << "nothing is due while held";
    EXPECT_EQ(ServeDisplayFrame(clock, 100).Frames, 1) << "83 ms held are not caught up";
    EXPECT_EQ(ServeDisplayFrame(clock, 116.7).Frames, 3) << "100 ms plus 4.22, 8.44 and 12.66";
}

TEST_F(WebBackend, WhileHeldEachSampleThatMovesAPointLetsOneFrameThrough) {
    EXPECT_FALSE(HoldGoesOn()) << "nothing held yet";
    WebSetPaused(1);
    EXPECT_TRUE(HoldGoesOn());
    struct Case {
        int Buttons;
        bool Frame;
        const char* What;
    };
    const Case cases[] = {
        {0, false, "the pointer passing over with nothing held"},
        {1, true, "the left button pressed"},
        {1, true, "dragged with it"},
        {0, true, "let go: the move's end is drawn"},
        {0, false, "passing over again"},
        {8, true, "Shift alone moves the listener"},
    };
    for (const Case& c : cases) {
        WebMouseEvent(100, 100, c.Buttons);
        EXPECT_EQ(HoldGoesOn(), !c.Frame) << c.What;
        EXPECT_TRUE(HoldGoesOn()) << c.What << ": one frame only";
    }
    // Samples that come together ask for one frame between them.
    WebMouseEvent(10, 10, 2);
    WebMouseEvent(20, 20, 2);
    EXPECT_FALSE(HoldGoesOn());
    EXPECT_TRUE(HoldGoesOn());
    // A step not yet taken when the hold ends is not kept for the next hold.
    WebMouseEvent(30, 30, 2);
    WebSetPaused(0);
    WebSetPaused(1);
    EXPECT_TRUE(HoldGoesOn());
    // The page may ask for a frame itself, once held: asked for while running it is not kept.
    WebStep();
    EXPECT_FALSE(HoldGoesOn());
    EXPECT_TRUE(HoldGoesOn());
    WebSetPaused(0);
    WebStep();
    WebSetPaused(1);
    EXPECT_TRUE(HoldGoesOn());
    // With the room out of sight the motion waits too, and a placement's samples are drawn as well.
    WebSetPaused(0);
    WebSetWatched(0);
    EXPECT_TRUE(HoldGoesOn());
    WebMouseEvent(40, 40, 2);
    EXPECT_FALSE(HoldGoesOn());
    EXPECT_TRUE(HoldGoesOn());
    WebSetWatched(1);
    WebSetPaused(1);
    WebKeyChar(27);
    EXPECT_FALSE(HoldGoesOn()) << "an Esc ends the hold";
}

TEST_F(WebBackend, StartingAgainAfterEscRunsOnWithThePictureAndTheKeysTypedBeforeCleared) {
    PlotPixel(5, 5, 0xA8A8A8);
    ASSERT_NE(WebChangedPicture(), nullptr);
    WebStartAgain();
    EXPECT_EQ(WebState(), static_cast<int>(WebRunState::Running)) << "no effect while running";
    WebKeyChar('a');
    WebKeyChar(27);
    ShutGraphicsWindow();
    WebStartAgain();
    EXPECT_EQ(WebState(), static_cast<int>(WebRunState::Running));
    EXPECT_FALSE(KeyWaiting()) << "the Esc that stopped it would stop it again";
    EXPECT_EQ(WebChangedPicture(), nullptr) << "the picture stays as it was";
    WaitToStartAgain();  // returns at once: nothing to wait for
    WebMouseEvent(50, 60, 1);
    WebKeyChar('x');
    EXPECT_EQ(QueryMouseX(), 50);
    EXPECT_EQ(TakeKey(), 'x');
}

}  // namespace
