// Window messages turned into mouse samples and key bytes, apart from any window, so tests can feed them.
#pragma once

#include "platform/input_publication.h"
#include "platform/platform.h"

#include <windows.h>

#include <cstdint>

/// Which modifier keys are down as the message arrives (GetKeyState of the window thread).
struct ModifierKeys {
    bool Shift, Ctrl, Alt;
};

/// Interprets one message of the window; a Handled effect must not reach DefWindowProc (it would open
/// the system menu or beep). Mouse wheel positions are in screen pixels, so the caller passes
/// `clientOriginX/Y`, the surface's top-left pixel on the screen.
InputEffect TranslateWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, ModifierKeys modifiers,
                                   int clientOriginX, int clientOriginY, InputTracker& tracker);
