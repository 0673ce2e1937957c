// Xlib's errors as the window backend wants them handled.
#include "platform/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <mutex>

namespace {

XErrorHandler PreviousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    // While SDL waits for events it wakes itself with a message sent to the window over a second
    // connection. When the window is destroyed right after, the server may take the destroy first
    // and the message then names a window that is gone: nothing was lost, and Xlib's default would
    // end the program with code 1 just as it closes cleanly. The program's other messages go to the
    // root window, which cannot go away.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return PreviousHandler != nullptr ? PreviousHandler(display, error) : 0;
}

}  // namespace

void FilterLateWakeupErrors() {
    static std::once_flag installed;
    std::call_once(installed, [] { PreviousHandler = XSetErrorHandler(&OnXError); });
}
