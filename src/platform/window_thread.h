// What the backends with a window thread of their own share: the start and end of that thread, the
// mouse state and the key queue it fills, and the platform functions that read them. A backend keeps
// only its thread's body, its stop request, its pause and its StartPlatform and StopPlatform.
#pragma once

#include "platform/input_publication.h"
#include "platform/key_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

/// The window thread and what it shares with the program's thread.
struct WindowThreadState {
    std::thread Thread;
    std::string Caption;  ///< written before the thread starts

    std::mutex StartLock;
    std::condition_variable StartDone;
    bool Started = false;  ///< under StartLock: the thread has either shown the window or given up
    std::string Failure;   ///< written by the thread before Started; read once Started is seen

    std::atomic<bool> Open{false};  ///< the window is shown and the thread runs its events
    MousePublication Mouse{};
    std::mutex KeyLock;
    KeyQueue Keys{};                   ///< under KeyLock
    std::condition_variable KeyAdded;  ///< told when keys are queued and when the window closes
};

/// The one window thread of the process. Never destroyed: a joinable std::thread destroyed at exit
/// would turn an exit from the window thread (Xlib's, when the X server goes away) into an abort.
extern WindowThreadState& WindowThread;

// Provided by the backend.

/// The window thread's body: create and show the window, report with WindowShown or WindowFailed,
/// then run the window's events until asked to stop, and call WindowClosing before it ends.
void RunWindowThread();
/// Asks the window thread to destroy its window and end; returns at once.
void AskWindowThreadToStop();

// For the window thread.

/// The window is shown: OpenGraphicsWindow returns.
void WindowShown();
/// The window could not be shown, for `reason`: the thread ends and OpenGraphicsWindow returns.
void WindowFailed(const std::string& reason);
/// The window is going: a TakeKey waiting for a key returns 0, and no key is handed out any more.
void WindowClosing();
/// Hands the frame loop what one event changed: the mouse state and the keys.
void PublishInput(const InputEffect& effect);
