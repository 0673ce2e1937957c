// What the backends with a window thread of their own share: the thread's start and end, the mouse
// state and the key queue it fills, and the platform functions that read them.
#include "platform/window_thread.h"

#include "platform/page_store.h"
#include "platform/platform.h"

WindowThreadState& WindowThread = *new WindowThreadState;

namespace {

void ClearInput() {
    ClearMouse(WindowThread.Mouse);
    std::lock_guard<std::mutex> hold(WindowThread.KeyLock);
    KeyQueueClear(WindowThread.Keys);
}

void ReportStart(const std::string& failure) {
    std::lock_guard<std::mutex> hold(WindowThread.StartLock);
    WindowThread.Failure = failure;
    WindowThread.Started = true;
    WindowThread.StartDone.notify_all();
}

}  // namespace

void WindowShown() {
    WindowThread.Open.store(true);
    ReportStart("");
}

void WindowFailed(const std::string& reason) { ReportStart(reason); }

void WindowClosing() {
    {
        // Under the key lock, so that a TakeKey between its test and its wait cannot miss the news.
        std::lock_guard<std::mutex> hold(WindowThread.KeyLock);
        WindowThread.Open.store(false);
    }
    WindowThread.KeyAdded.notify_all();
}

void PublishInput(const InputEffect& effect) {
    if (effect.MouseSeen) PublishMouse(WindowThread.Mouse, {effect.X, effect.Y, effect.Buttons});
    if (effect.KeyCount == 0) return;
    {
        std::lock_guard<std::mutex> hold(WindowThread.KeyLock);
        for (int k = 0; k < effect.KeyCount; ++k) {
            if (effect.Keys[k].IsPair)
                KeyQueuePushPair(WindowThread.Keys, effect.Keys[k].Code);
            else
                KeyQueuePushChar(WindowThread.Keys, effect.Keys[k].Code);
        }
    }
    WindowThread.KeyAdded.notify_all();
}

void OpenGraphicsWindow(std::int16_t&, std::int16_t&, const char* caption) {
    if (WindowThread.Thread.joinable()) return;
    ResetPages();
    ClearInput();
    WindowThread.Caption = caption != nullptr ? caption : "";
    {
        std::lock_guard<std::mutex> hold(WindowThread.StartLock);
        WindowThread.Started = false;
        WindowThread.Failure.clear();
    }
    WindowThread.Thread = std::thread(RunWindowThread);
    std::unique_lock<std::mutex> hold(WindowThread.StartLock);
    WindowThread.StartDone.wait(hold, [] { return WindowThread.Started; });
    const bool failed = !WindowThread.Failure.empty();
    hold.unlock();
    // A thread that gave up has ended.
    if (failed) WindowThread.Thread.join();
}

const char* GraphicsWindowFailure() {
    if (WindowThread.Open.load()) return nullptr;
    return WindowThread.Failure.empty() ? "the window is not open" : WindowThread.Failure.c_str();
}

void ShutGraphicsWindow() {
    if (!WindowThread.Thread.joinable()) return;
    AskWindowThreadToStop();
    WindowThread.Thread.join();
    ClearInput();
    ResetPages();
}

std::uint16_t QueryMouseX() { return ReadMouseX(WindowThread.Mouse); }
std::uint16_t QueryMouseY() { return ReadMouseY(WindowThread.Mouse); }
std::uint16_t QueryMouseButtons() { return ReadMouseButtons(WindowThread.Mouse); }

bool KeyWaiting() {
    std::lock_guard<std::mutex> hold(WindowThread.KeyLock);
    return WindowThread.Open.load() && WindowThread.Keys.Count > 0;
}

std::uint8_t TakeKey() {
    std::unique_lock<std::mutex> hold(WindowThread.KeyLock);
    WindowThread.KeyAdded.wait(hold, [] { return WindowThread.Keys.Count > 0 || !WindowThread.Open.load(); });
    // Keys left from a window that has closed are not handed out.
    if (!WindowThread.Open.load()) return 0;
    return KeyQueuePop(WindowThread.Keys);
}
