// The headless backend counts frames by the frame loop's order of calls: any other order is a loud failure.
#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Replays lists of platform calls against a headless window to check which orders the backend
// accepts, which end the process, and how many frames it counts. One list serves two readers:
// OpenAndCall opens a window and hands each entry to Make, while Describe spells the same entries
// out through Name for failure messages. Then builds longer lists from shorter ones. The
// accepted-order cases end by shutting the window, and the last test shows that the check applies
// only while one is open.
enum class Call { MouseX, MouseY, MouseButtons, DrawPage, ShownPage, Pause, Clear, KeyWaiting, TakeKey, Shut };

const char* Name(Call call) {
    // Indexed by the enumerator's value, so the strings must stay in the order of Call: TakeKey is
    // 8 and picks the ninth string. An enumerator added without its string here would shift the
    // names or read past the end.
    constexpr const char* names[] = {"QueryMouseX",     "QueryMouseY",       "QueryMouseButtons", "SelectDrawPage",
                                     "SelectShownPage", "PauseMs",           "ClearDrawPage",     "KeyWaiting",
                                     "TakeKey",         "ShutGraphicsWindow"};
    return names[static_cast<int>(call)];
}

// Results are dropped because only the fact and order of the calls matter here.
void Make(Call call) {
    switch (call) {
        case Call::MouseX:
            QueryMouseX();
            break;
        case Call::MouseY:
            QueryMouseY();
            break;
        case Call::MouseButtons:
            QueryMouseButtons();
            break;
        case Call::DrawPage:
            SelectDrawPage(1);
            break;
        case Call::ShownPage:
            SelectShownPage(1);
            break;
        case Call::Pause:
            PauseMs(FrameDelay);
            break;
        case Call::Clear:
            ClearDrawPage();
            break;
        case Call::KeyWaiting:
            KeyWaiting();
            break;
        case Call::TakeKey:
            TakeKey();
            break;
        case Call::Shut:
            ShutGraphicsWindow();
            break;
    }
}

// Starts with the window's opening because OpenAndCall makes that call before the listed ones:
// {Shut} reads "OpenGraphicsWindow, ShutGraphicsWindow".
std::string Describe(const std::vector<Call>& calls) {
    std::string text = "OpenGraphicsWindow";
    for (Call call : calls) text += std::string(", ") + Name(call);
    return text;
}

/// Opens a fresh headless window and makes `calls` in turn.
void OpenAndCall(const std::vector<Call>& calls) {
    FreshScene();
    std::int16_t driver = DriverCodeValue, mode = ModeCodeValue;
    OpenGraphicsWindow(driver, mode, WindowCaption);
    for (Call call : calls) Make(call);
}

// A whole frame in which no key is taken. It stops at KeyWaiting, the point where a list may go on
// with TakeKey, the next frame's MouseX or Shut.
const std::vector<Call> OneFrame = {Call::MouseX,    Call::MouseY, Call::MouseButtons, Call::DrawPage,
                                    Call::ShownPage, Call::Pause,  Call::Clear,        Call::KeyWaiting};

// The first list is taken by value, so OneFrame stays unchanged and Then(OneFrame, OneFrame) never
// inserts a vector into itself; it gives 16 calls.
std::vector<Call> Then(std::vector<Call> calls, const std::vector<Call>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

TEST(HeadlessOrder, TheLoopsOwnOrderRuns) {
    struct Case {
        const char* What;
        std::vector<Call> Calls;
        std::int64_t Frames;
    };
    const Case cases[] = {
        {"no frame at all", {Call::Shut}, 0},
        {"two frames, no key", Then(Then(OneFrame, OneFrame), {Call::Shut}), 2},
        {"a key, then a pair's two bytes",
         Then(Then(Then(OneFrame, {Call::TakeKey}), OneFrame), {Call::TakeKey, Call::TakeKey, Call::Shut}), 2},
    };
    for (const Case& c : cases) {
        OpenAndCall(c.Calls);
        // The count is read after the shutdown, so closing the window must not reset it. Taking
        // keys adds no frame: the third case makes 20 calls but still counts 2.
        EXPECT_EQ(HeadlessFrame(), c.Frames) << c.What << ": " << Describe(c.Calls);
        EXPECT_FALSE(HeadlessWindowOpen()) << c.What;
    }
    // And the loop itself, through a frame hook that sees each frame once, in order.
    FreshScene();
    std::vector<std::int64_t> hooked;
    HeadlessSetFrameHook([](std::int64_t frame, const std::uint32_t*,
                            void* seen) { static_cast<std::vector<std::int64_t>*>(seen)->push_back(frame); },
                         &hooked);
    // Both bytes belong to frame 2, a 0 and then the second byte of its pair, so the real loop
    // takes two keys in one frame and must still reach frame 3.
    HeadlessScheduleKey(2, 0);
    HeadlessScheduleKey(2, CloseRequestCode);
    HeadlessEndAfterFrame(3);
    EXPECT_EQ(RunFrameLoop(), 0);
    // The hook holds a pointer to the local vector, so it is removed before that vector goes away.
    HeadlessSetFrameHook(nullptr, nullptr);
    EXPECT_EQ(hooked, (std::vector<std::int64_t>{1, 2, 3}));
}

// A death test needs a child process, which WebAssembly cannot make.
#if GTEST_HAS_DEATH_TEST
TEST(HeadlessOrderDeathTest, ACallOutOfTheLoopsOrderEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, VARNOTEL_DEATH_TEST_STYLE);
    struct Case {
        const char* What;
        std::vector<Call> Calls;
        const char* Message;  ///< the call out of order, and the one it followed
    };
    // A legal start that already counts as frame 1, whereas a wrong call straight after opening is
    // reported in frame 0.
    const std::vector<Call> mouse = {Call::MouseX, Call::MouseY, Call::MouseButtons};
    // Each list goes wrong only at its last call, so the message names the last two calls. After
    // OneFrame, another MouseX begins frame 2, which is the number expected there.
    const Case cases[] = {
        {"the page flip before the mouse sample",
         {Call::DrawPage},
         "SelectDrawPage called after OpenGraphicsWindow in frame 0"},
        {"y sampled before x", {Call::MouseY}, "QueryMouseY called after OpenGraphicsWindow"},
        {"the mouse sampled twice in a frame", Then(mouse, {Call::MouseX}),
         "QueryMouseX called after QueryMouseButtons in frame 1"},
        {"the pause before the page shown", Then(mouse, {Call::DrawPage, Call::Pause}),
         "PauseMs called after SelectDrawPage"},
        {"the shown page before the drawn one", Then(mouse, {Call::ShownPage}),
         "SelectShownPage called after QueryMouseButtons"},
        {"keys read before the clear", Then(mouse, {Call::DrawPage, Call::ShownPage, Call::Pause, Call::KeyWaiting}),
         "KeyWaiting called after PauseMs"},
        {"a key taken without asking",
         Then(mouse, {Call::DrawPage, Call::ShownPage, Call::Pause, Call::Clear, Call::TakeKey}),
         "TakeKey called after ClearDrawPage"},
        {"a key taken before the frame's drawing", Then(OneFrame, {Call::MouseX, Call::TakeKey}),
         "TakeKey called after QueryMouseX in frame 2"},
        {"the window shut in the middle of a frame", Then(mouse, {Call::Shut}),
         "ShutGraphicsWindow called after QueryMouseButtons"},
    };
    // The calls run in a child process, whose death leaves this one to try the next case. The
    // message is matched as a pattern anywhere in the child's error output, so some cases leave
    // out the frame number.
    for (const Case& c : cases) EXPECT_DEATH(OpenAndCall(c.Calls), c.Message) << c.What << ": " << Describe(c.Calls);
}
#endif

TEST(HeadlessOrder, WithNoWindowOpenNothingIsChecked) {
    // Tests draw and read keys without a window; the order matters only to a running loop.
    FreshScene();
    // With a window open, the first of these, a clear before any mouse sample, would already be
    // out of order.
    for (Call call : {Call::Clear, Call::TakeKey, Call::DrawPage, Call::MouseButtons, Call::KeyWaiting}) Make(call);
    EXPECT_EQ(TakeKey(), 0) << "with no window open";
    std::int16_t driver = DriverCodeValue, mode = ModeCodeValue;
    OpenGraphicsWindow(driver, mode, WindowCaption);
    for (Call call : OneFrame) Make(call);
    ShutGraphicsWindow();
    // Both calls would be out of order in a running loop; after the shutdown they must neither
    // fail nor change the count of 1.
    Make(Call::Pause);
    Make(Call::MouseY);
    EXPECT_EQ(HeadlessFrame(), 1);
}

}  // namespace
