// The mouse state as the frame loop samples it: a press between two frames is seen by the next one,
// and no sample mixed from two events moves a point on a release.
#include "platform/input_publication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Show(MouseSample s) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d, code %d)", static_cast<int>(s.X), static_cast<int>(s.Y),
                  static_cast<int>(s.Buttons));
    return text;
}

std::string Show(const std::vector<MouseSample>& samples) {
    std::string text;
    for (MouseSample s : samples) text += Show(s) + " ";
    return text;
}

/// One frame's reads, in the loop's order.
MouseSample Frame(MousePublication& mouse) {
    const std::uint16_t x = ReadMouseX(mouse);
    const std::uint16_t y = ReadMouseY(mouse);
    return {x, y, ReadMouseButtons(mouse)};
}

/// A step of the window thread: a mouse state, or (Frame = true) one frame of the loop.
struct Step {
    bool Frame;
    MouseSample Sample;
};
constexpr Step Event(std::uint16_t x, std::uint16_t y, std::uint16_t buttons) { return {false, {x, y, buttons}}; }
constexpr Step FrameStep{true, {}};

TEST(MousePublication, EveryFrameSeesThePressesThatCameBeforeIt) {
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        std::vector<MouseSample> Frames;  ///< what each frame step reads
    };
    const std::vector<Case> cases = {
        {"before any event", {FrameStep}, {{0, 0, 0}}},
        {"a click quicker than a frame: the press at its place, then the release",
         {Event(200, 400, 0), Event(200, 400, 1), Event(200, 400, 0), FrameStep, FrameStep, FrameStep},
         {{200, 400, 1}, {200, 400, 0}, {200, 400, 0}}},
        {"a right click released elsewhere",
         {Event(500, 300, 2), Event(510, 320, 0), FrameStep, FrameStep},
         {{500, 300, 2}, {510, 320, 0}}},
        {"a press that a frame has read is released at once",
         {Event(100, 100, 1), FrameStep, Event(120, 130, 0), FrameStep},
         {{100, 100, 1}, {120, 130, 0}}},
        {"a drag released between frames: its last place first, then the release",
         {Event(100, 100, 1), FrameStep, Event(150, 160, 1), Event(170, 180, 1), Event(175, 185, 0), FrameStep,
          FrameStep},
         {{100, 100, 1}, {170, 180, 1}, {175, 185, 0}}},
        {"motion after the release keeps only the newest state behind the press",
         {Event(10, 20, 1), Event(10, 20, 0), Event(30, 40, 0), Event(50, 60, 0), FrameStep, FrameStep},
         {{10, 20, 1}, {50, 60, 0}}},
        {"two clicks in one frame: the first press, then where the second left the mouse",
         {Event(10, 10, 1), Event(10, 10, 0), Event(90, 90, 1), Event(90, 90, 0), FrameStep, FrameStep},
         {{10, 10, 1}, {90, 90, 0}}},
        {"a click, then a press held: both presses are seen",
         {Event(10, 10, 1), Event(10, 10, 0), Event(90, 90, 1), FrameStep, FrameStep, FrameStep},
         {{10, 10, 1}, {90, 90, 1}, {90, 90, 1}}},
        {"a second button added is no release: the newest state at once",
         {Event(300, 300, 1), Event(305, 290, 3), FrameStep},
         {{305, 290, 3}}},
        {"Shift let go is no button: the newest state at once",
         {Event(40, 500, 8), Event(40, 500, 0), FrameStep},
         {{40, 500, 0}}},
        {"the left button let go with Shift still held",
         {Event(60, 70, 9), Event(60, 70, 8), FrameStep, FrameStep},
         {{60, 70, 9}, {60, 70, 8}}},
    };
    for (const Case& c : cases) {
        MousePublication mouse;
        ClearMouse(mouse);
        std::vector<MouseSample> frames;
        for (const Step& step : c.Steps) {
            if (step.Frame)
                frames.push_back(Frame(mouse));
            else
                PublishMouse(mouse, step.Sample);
        }
        EXPECT_EQ(frames, c.Frames) << c.Name << ": the frames read " << Show(frames) << "; expected "
                                    << Show(c.Frames);
    }
}

// The window thread may publish between any two of the loop's three reads.
TEST(MousePublication, AnEventBetweenTheReadsMovesNoPointToAMixOnRelease) {
    struct Case {
        const char* Name;
        MouseSample Before, Event;
    };
    const Case cases[] = {
        {"left button released far from where it was held", {200, 150, 1}, {600, 450, 0}},
        {"right button released after a jump", {100, 100, 2}, {700, 500, 0}},
        {"Shift let go during a motion", {40, 500, 8}, {790, 10, 0}},
        {"a drag goes on", {200, 150, 1}, {210, 163, 1}},
        {"the left button pressed after a motion", {300, 300, 0}, {320, 280, 1}},
        {"the right button held over the left", {300, 300, 1}, {305, 290, 3}},
    };
    for (const Case& c : cases) {
        // After how many of the three reads the event is published: 0 before x, 3 after the code.
        for (int after = 0; after <= 3; ++after) {
            MousePublication mouse;
            ClearMouse(mouse);
            PublishMouse(mouse, c.Before);
            Frame(mouse);  // the state before has been read whole
            std::uint16_t read[3];
            for (int k = 0; k < 3; ++k) {
                if (k == after) PublishMouse(mouse, c.Event);
                read[k] = k == 0 ? ReadMouseX(mouse) : k == 1 ? ReadMouseY(mouse) : ReadMouseButtons(mouse);
            }
            if (after == 3) PublishMouse(mouse, c.Event);
            const MouseSample sample{read[0], read[1], read[2]};
            const std::string context =
                std::string(c.Name) + ", the event after " + std::to_string(after) + " reads: sample " + Show(sample);
            // A sample that moves a point takes it to one of the two events' places, or (when a drag
            // goes on) to a place between them that the next frame corrects.
            if (sample.Buttons != 0 && c.Event.Buttons == 0) {
                EXPECT_EQ(sample, c.Before) << context;
            }
            // The next frame reads the event whole.
            const MouseSample next = Frame(mouse);
            EXPECT_TRUE(next == c.Event) << context << "; the next frame reads " << Show(next);
        }
    }
}

// A press that arrives between the reads of x and the code is read in a mix; the next frame must see
// it whole, even when its release has come meanwhile.
TEST(MousePublication, APressReadInAMixIsReadWholeByTheNextFrame) {
    MousePublication mouse;
    ClearMouse(mouse);
    PublishMouse(mouse, {10, 10, 0});
    Frame(mouse);
    const std::uint16_t x = ReadMouseX(mouse);
    PublishMouse(mouse, {200, 400, 1});
    const MouseSample mixed{x, ReadMouseY(mouse), ReadMouseButtons(mouse)};
    EXPECT_TRUE(mixed == (MouseSample{10, 400, 1})) << Show(mixed);
    PublishMouse(mouse, {200, 400, 0});
    const MouseSample whole = Frame(mouse);
    EXPECT_TRUE(whole == (MouseSample{200, 400, 1})) << "the next frame reads " << Show(whole);
    const MouseSample released = Frame(mouse);
    EXPECT_TRUE(released == (MouseSample{200, 400, 0})) << "the frame after reads " << Show(released);
}

TEST(MousePublication, ClearingForgetsAHeldState) {
    MousePublication mouse;
    ClearMouse(mouse);
    PublishMouse(mouse, {200, 400, 1});
    PublishMouse(mouse, {300, 500, 0});
    ClearMouse(mouse);
    const MouseSample first = Frame(mouse);
    const MouseSample second = Frame(mouse);
    EXPECT_TRUE(first == (MouseSample{0, 0, 0})) << Show(first);
    EXPECT_TRUE(second == (MouseSample{0, 0, 0})) << Show(second);
}

}  // namespace
