// What the backends with a window thread of their own share: how the program's thread starts that
// thread and learns whether it showed its window, and where the thread leaves the mouse and the keys.
#pragma once

#include "platform/key_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

/// The start handshake between the program's thread and the window thread.
struct WindowStart {
    std::mutex Lock;
    std::condition_variable Done;
    bool Started = false;  ///< under Lock: the thread has either shown the window or given up
    std::string Failure;   ///< written by the thread before Started; read once Started is seen
};

/// The window thread's report: its window is shown (an empty failure) or why it is not.
inline void ReportWindowStart(WindowStart& start, const std::string& failure) {
    std::lock_guard<std::mutex> hold(start.Lock);
    start.Failure = failure;
    start.Started = true;
    start.Done.notify_all();
}

/// Starts `thread` on `run` and waits for its report; a thread that gave up has ended, and is joined
/// here. `start.Failure` then says why, and is empty once the window is shown.
inline void StartWindowThread(WindowStart& start, std::thread& thread, void (*run)()) {
    {
        std::lock_guard<std::mutex> hold(start.Lock);
        start.Started = false;
    }
    thread = std::thread(run);
    std::unique_lock<std::mutex> hold(start.Lock);
    start.Done.wait(hold, [&start] { return start.Started; });
    const bool failed = !start.Failure.empty();
    hold.unlock();
    if (failed) thread.join();
}

/// The mouse as the window thread last saw it, and the keys it has queued.
struct WindowInput {
    std::atomic<std::uint16_t> MouseX{0}, MouseY{0}, MouseButtons{0};
    std::mutex KeyLock;
    KeyQueue Keys{};  ///< under KeyLock
};

/// No button, the pointer at 0, 0, and no key: how a window starts.
inline void ClearWindowInput(WindowInput& input) {
    input.MouseX.store(0);
    input.MouseY.store(0);
    input.MouseButtons.store(0);
    std::lock_guard<std::mutex> hold(input.KeyLock);
    KeyQueueClear(input.Keys);
}
