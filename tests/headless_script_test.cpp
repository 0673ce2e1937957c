// The headless backend's script as varnotel-render relies on it: the events of one frame in the order
// they were scheduled, a pair's wait taking the next scripted key, and events scheduled during a run.
#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// What one frame took in: its mouse sample and the key its key step read (0 for none).
struct FrameInput {
    int X, Y, Buttons, Key;
    bool operator==(const FrameInput&) const = default;
};

std::string Show(const std::vector<FrameInput>& frames) {
    std::string text;
    for (std::size_t f = 0; f < frames.size(); ++f)
        text += "\n  frame " + std::to_string(f + 1) + ": mouse (" + std::to_string(frames[f].X) + ", " +
                std::to_string(frames[f].Y) + ", " + std::to_string(frames[f].Buttons) + "), key " +
                std::to_string(frames[f].Key);
    return text;
}

/// One scheduled event: a mouse event when Key < 0, else a key byte.
struct Scheduled {
    std::int64_t Frame;
    int X, Y, Buttons, Key;
};
Scheduled Mouse(std::int64_t frame, int x, int y, int buttons) { return {frame, x, y, buttons, -1}; }
Scheduled Key(std::int64_t frame, int key) { return {frame, 0, 0, 0, key}; }

void Schedule(const Scheduled& e) {
    if (e.Key < 0)
        HeadlessScheduleMouse(e.Frame, static_cast<std::uint16_t>(e.X), static_cast<std::uint16_t>(e.Y),
                              static_cast<std::uint16_t>(e.Buttons));
    else
        HeadlessScheduleKey(e.Frame, static_cast<std::uint8_t>(e.Key));
}

struct Recording {
    std::vector<FrameInput> Frames;
    /// Scheduled from the frame hook of the frame named, while the run goes on.
    std::vector<std::pair<std::int64_t, Scheduled>> During;
};

// The hook fires once a frame's drawing is done: its mouse sample is in the scene, and the key the
// frame before it read.
void RecordFrame(std::int64_t frame, const std::uint32_t*, void* context) {
    auto& recording = *static_cast<Recording*>(context);
    if (!recording.Frames.empty()) recording.Frames.back().Key = Scene.LastKey;
    recording.Frames.push_back({Scene.MouseX, Scene.MouseY, Scene.MouseButtons, 0});
    for (const auto& [when, event] : recording.During)
        if (when == frame) Schedule(event);
}

/// Runs `frames` frames (the last reads Esc) over the script and returns what each frame took in.
std::vector<FrameInput> RunScript(const std::vector<Scheduled>& script, std::int64_t frames,
                                  const std::vector<std::pair<std::int64_t, Scheduled>>& during = {}) {
    FreshScene();
    for (const Scheduled& e : script) Schedule(e);
    Recording recording;
    recording.During = during;
    HeadlessSetFrameHook(&RecordFrame, &recording);
    HeadlessEndAfterFrame(frames);
    EXPECT_EQ(RunFrameLoop(), 0);
    HeadlessSetFrameHook(nullptr, nullptr);
    if (!recording.Frames.empty()) recording.Frames.back().Key = Scene.LastKey;
    return recording.Frames;
}

constexpr int Esc = ExitKey;

TEST(HeadlessScript, EventsOfOneFrameArriveInTheOrderScheduled) {
    struct Case {
        const char* Name;
        std::vector<Scheduled> Script;
        std::vector<FrameInput> Expected;
    };
    const Case cases[] = {
        {"two mouse events of one frame: the later one is the sample",
         {Mouse(2, 100, 50, 1), Mouse(2, 700, 500, 2)},
         {{0, 0, 0, 0}, {700, 500, 2, 0}, {700, 500, 2, Esc}}},
        {"keys of one frame are read one a frame, in order",
         {Key(1, 'b'), Key(1, 'a'), Key(1, 'c')},
         {{0, 0, 0, 'b'}, {0, 0, 0, 'a'}, {0, 0, 0, Esc}}},
        {"frames scheduled out of order each arrive at their own frame",
         {Mouse(3, 30, 30, 2), Key(3, 'x'), Mouse(1, 10, 10, 1), Key(1, 'y'), Mouse(3, 33, 33, 1)},
         {{10, 10, 1, 'y'}, {10, 10, 1, 0}, {33, 33, 1, 'x'}, {33, 33, 1, Esc}}},
        {"the order within a frame holds among other frames' events",
         {Key(2, 'p'), Key(1, 'a'), Key(2, 'q'), Key(1, 'b'), Key(2, 'r')},
         {{0, 0, 0, 'a'}, {0, 0, 0, 'b'}, {0, 0, 0, 'p'}, {0, 0, 0, 'q'}, {0, 0, 0, 'r'}, {0, 0, 0, Esc}}},
    };
    for (const Case& c : cases) {
        const std::vector<FrameInput> frames = RunScript(c.Script, static_cast<std::int64_t>(c.Expected.size()));
        EXPECT_EQ(frames, c.Expected) << c.Name << "\nactual:" << Show(frames) << "\nexpected:" << Show(c.Expected);
    }
}

TEST(HeadlessScript, APairsWaitTakesTheNextScriptedKeyAndTheMouseBeforeIt) {
    // Frame 2 reads a lone 0 and waits for its second byte: the key scripted for frame 6 is taken, and
    // the mouse events scripted before it arrive during the wait, so frame 3 already samples the last.
    const std::vector<Scheduled> script = {Key(2, 0), Mouse(4, 100, 100, 1), Mouse(5, 200, 210, 2), Key(6, 'k'),
                                           Mouse(7, 300, 310, 1)};
    const std::vector<FrameInput> expected = {{0, 0, 0, 0},     {0, 0, 0, 'k'},   {200, 210, 2, 0}, {200, 210, 2, 0},
                                              {200, 210, 2, 0}, {200, 210, 2, 0}, {300, 310, 1, 0}, {300, 310, 1, Esc}};
    const std::vector<FrameInput> frames = RunScript(script, 8);
    EXPECT_EQ(frames, expected) << "actual:" << Show(frames) << "\nexpected:" << Show(expected);
}

TEST(HeadlessScript, EventsScheduledDuringARunArriveInFrameOrder) {
    // During frame 2, with a mouse event pending for frame 6: one for frame 4 arrives before it, one
    // for a frame already run arrives at the next frame, and a key for frame 3 is read there. A key
    // scheduled for frame 5 once frame 5 has sampled the mouse is late for it: frame 6 reads it.
    const std::vector<Scheduled> script = {Mouse(6, 600, 100, 2)};
    const std::vector<std::pair<std::int64_t, Scheduled>> during = {
        {2, Mouse(4, 100, 110, 1)}, {2, Mouse(1, 300, 310, 2)}, {2, Key(3, 'z')}, {5, Key(5, 'w')}};
    const std::vector<FrameInput> expected = {{0, 0, 0, 0},      {0, 0, 0, 0},     {300, 310, 2, 'z'},
                                              {100, 110, 1, 0},  {100, 110, 1, 0}, {600, 100, 2, 'w'},
                                              {600, 100, 2, Esc}};
    const std::vector<FrameInput> frames = RunScript(script, 7, during);
    EXPECT_EQ(frames, expected) << "actual:" << Show(frames) << "\nexpected:" << Show(expected);
}

}  // namespace
