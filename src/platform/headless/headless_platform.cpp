// Headless backend: the window, its pages, the key queue and the mouse live in memory only.
// What it cannot do: show anything, or receive input from a person. Input comes from a script of
// mouse events and keys, each due before a given frame; a frame begins when the loop samples the
// mouse, and its drawing is complete when the loop selects the next page to draw to. Those
// boundaries hold only for the frame loop's own order of calls, so while the window is open any
// other order ends the process with a message rather than shift every scripted frame. The pause
// does not sleep. Where a real TakeKey would wait, this one delivers the next scripted input, or
// returns 0 when none is left, so a test never hangs.
#include "platform/headless/headless_control.h"
#include "platform/key_queue.h"
#include "platform/page_store.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

/// The platform calls of the frame loop, in the order one frame makes them. Plots and MaxX, MaxY come
/// between QueryMouseButtons and SelectDrawPage, and are not checked.
enum class LoopCall {
    Open,
    MouseX,
    MouseY,
    MouseButtons,
    DrawPage,
    ShownPage,
    Pause,
    Clear,
    KeyWaiting,
    TakeKey,
    Shut
};

constexpr const char* LoopCallNames[] = {
    "OpenGraphicsWindow", "QueryMouseX",     "QueryMouseY",       "QueryMouseButtons",
    "SelectDrawPage",     "SelectShownPage", "PauseMs",           "ClearDrawPage",
    "KeyWaiting",         "TakeKey",         "ShutGraphicsWindow"};

/// Whether `call` may follow `last` while the window is open: the frame's calls in their order, a
/// second TakeKey for the code after a 0, and a frame begun or the window shut once the keys are read.
bool MayFollow(LoopCall last, LoopCall call) {
    const bool frameDone = last == LoopCall::Open || last == LoopCall::KeyWaiting || last == LoopCall::TakeKey;
    switch (call) {
        case LoopCall::MouseX:
        case LoopCall::Shut:
            return frameDone;
        case LoopCall::TakeKey:
            return last == LoopCall::KeyWaiting || last == LoopCall::TakeKey;
        default:
            return static_cast<int>(last) + 1 == static_cast<int>(call);
    }
}

struct HeadlessState {
    std::vector<ScriptEvent> Script;  // kept sorted by frame, stable within a frame
    std::size_t NextEvent = 0;
    bool Sorted = true;
    std::int64_t Frame = 0;
    std::int64_t FramesShown = 0;
    std::int64_t EndAfter = HeadlessDefaultFrameLimit;
    const char* FailReason = nullptr;
    bool WindowOpen = false;
    KeyQueue Keys{};
    std::uint16_t MouseX = 0, MouseY = 0, MouseButtons = 0;
    HeadlessFrameHook FrameHook = nullptr;
    void* FrameContext = nullptr;
    HeadlessPlotHook PlotHook = nullptr;
    void* PlotContext = nullptr;
    std::int64_t Plots = 0, TakeKeys = 0, PausedMs = 0;
    LoopCall LastCall = LoopCall::Open;  ///< the loop's latest call while the window is open
};

HeadlessState State;

void SortScript() {
    if (State.Sorted) return;
    std::stable_sort(State.Script.begin() + static_cast<std::ptrdiff_t>(State.NextEvent), State.Script.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.Frame < b.Frame; });
    State.Sorted = true;
}

void Deliver(const ScriptEvent& event) {
    if (event.IsKey) {
        KeyQueuePushChar(State.Keys, event.Key);
    } else {
        State.MouseX = event.X;
        State.MouseY = event.Y;
        State.MouseButtons = event.Buttons;
    }
}

// Delivers every scripted event due by the current frame.
void DeliverDue() {
    SortScript();
    while (State.NextEvent < State.Script.size() && State.Script[State.NextEvent].Frame <= State.Frame)
        Deliver(State.Script[State.NextEvent++]);
}

bool RunIsEnding() { return State.WindowOpen && State.FramesShown >= State.EndAfter; }

/// Notes a call of the frame loop's; one out of the loop's order, while the window is open, ends the
/// process: the scripted input and the frame hook would silently move to other frames.
void Called(LoopCall call) {
    if (!State.WindowOpen) return;
    if (!MayFollow(State.LastCall, call)) {
        std::fprintf(stderr,
                     "headless backend: %s called after %s in frame %lld; the frame loop calls QueryMouseX, "
                     "QueryMouseY, QueryMouseButtons, SelectDrawPage, SelectShownPage, PauseMs, ClearDrawPage, "
                     "KeyWaiting, TakeKey in that order, and the scripted frames are counted by it\n",
                     LoopCallNames[static_cast<int>(call)], LoopCallNames[static_cast<int>(State.LastCall)],
                     static_cast<long long>(State.Frame));
        std::abort();
    }
    State.LastCall = call;
}

}  // namespace

void HeadlessReset() {
    State = HeadlessState{};
    ResetPages();
}

void HeadlessSchedule(const ScriptEvent& event) {
    State.Script.push_back(event);
    State.Sorted = false;
}

void HeadlessScheduleMouse(std::int64_t frame, std::uint16_t x, std::uint16_t y, std::uint16_t buttons) {
    HeadlessSchedule({frame, false, x, y, buttons, 0});
}

void HeadlessScheduleKey(std::int64_t frame, std::uint8_t key) { HeadlessSchedule({frame, true, 0, 0, 0, key}); }

void HeadlessEndAfterFrame(std::int64_t frame) { State.EndAfter = frame; }
void HeadlessFailOpen(const char* reason) { State.FailReason = reason; }

void HeadlessSetFrameHook(HeadlessFrameHook hook, void* context) {
    State.FrameHook = hook;
    State.FrameContext = context;
}

void HeadlessSetPlotHook(HeadlessPlotHook hook, void* context) {
    State.PlotHook = hook;
    State.PlotContext = context;
}

std::int64_t HeadlessFrame() { return State.Frame; }
const std::uint32_t* HeadlessPage(int page) { return Pages.Pixels[static_cast<unsigned>(page) % PageCount]; }
int HeadlessDrawPage() { return Pages.DrawPage; }
int HeadlessShownPage() { return Pages.ShownPage; }
bool HeadlessWindowOpen() { return State.WindowOpen; }
std::int64_t HeadlessPlotCount() { return State.Plots; }
std::int64_t HeadlessTakeKeyCount() { return State.TakeKeys; }
std::int64_t HeadlessPausedMs() { return State.PausedMs; }
int HeadlessKeysQueued() { return State.Keys.Count; }

void StartPlatform() {}

void StopPlatform() { State.WindowOpen = false; }

void OpenGraphicsWindow(std::int16_t&, std::int16_t&, const char*) {
    if (State.FailReason != nullptr) return;
    ResetPages();
    KeyQueueClear(State.Keys);
    State.MouseX = State.MouseY = State.MouseButtons = 0;
    State.WindowOpen = true;
    State.LastCall = LoopCall::Open;
}

const char* GraphicsWindowFailure() {
    if (State.WindowOpen) return nullptr;
    return State.FailReason != nullptr ? State.FailReason : "the window is not open";
}

void ShutGraphicsWindow() {
    Called(LoopCall::Shut);
    State.WindowOpen = false;
}

std::int16_t MaxX() { return SurfaceWidth - 1; }
std::int16_t MaxY() { return SurfaceHeight - 1; }

void SelectDrawPage(std::uint16_t page) {
    Called(LoopCall::DrawPage);
    // The loop selects the page to draw to right after a frame's drawing is complete.
    if (State.FrameHook != nullptr) {
        std::lock_guard<std::mutex> hold(Pages.Lock);
        State.FrameHook(State.Frame, Pages.Pixels[Pages.DrawPage], State.FrameContext);
    }
    PagesSelectDraw(page);
}

void SelectShownPage(std::uint16_t page) {
    Called(LoopCall::ShownPage);
    PagesSelectShown(page);
    ++State.FramesShown;
}

void ClearDrawPage() {
    Called(LoopCall::Clear);
    PagesClearDraw();
}

// Out of line, so that a plot with no hook (every plot of a benchmark or a render) goes straight on
// to the page without saving its arguments first.
[[gnu::noinline, gnu::cold]] static void CallPlotHook(std::int16_t x, std::int16_t y, std::uint32_t colour) {
    State.PlotHook(x, y, colour, State.PlotContext);
}

void PlotPixel(std::int16_t x, std::int16_t y, std::uint32_t colour) {
    ++State.Plots;
    if (State.PlotHook != nullptr) [[unlikely]]
        CallPlotHook(x, y, colour);
    PagesPlot(x, y, colour);
}

// Every frame's page is kept: a render may ask for any of them.
bool PlotsSeen() { return true; }

std::uint16_t QueryMouseX() {
    Called(LoopCall::MouseX);
    // The mouse sample opens every frame.
    ++State.Frame;
    DeliverDue();
    return State.MouseX;
}

std::uint16_t QueryMouseY() {
    Called(LoopCall::MouseY);
    return State.MouseY;
}

std::uint16_t QueryMouseButtons() {
    Called(LoopCall::MouseButtons);
    return State.MouseButtons;
}

bool KeyWaiting() {
    Called(LoopCall::KeyWaiting);
    return RunIsEnding() || State.Keys.Count > 0;
}

std::uint8_t TakeKey() {
    Called(LoopCall::TakeKey);
    ++State.TakeKeys;
    if (!State.WindowOpen) return 0;
    if (RunIsEnding()) return EscKeyCode;
    // Where a real keyboard would make the caller wait, the script moves on to its next input.
    while (State.Keys.Count == 0 && State.NextEvent < State.Script.size()) {
        SortScript();
        Deliver(State.Script[State.NextEvent++]);
    }
    if (State.Keys.Count == 0) return 0;
    return KeyQueuePop(State.Keys);
}

void PauseMs(std::uint16_t ms) {
    Called(LoopCall::Pause);
    State.PausedMs += ms;
}
