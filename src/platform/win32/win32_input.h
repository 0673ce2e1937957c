// Window messages turned into mouse samples and key bytes, apart from any window, so tests can feed them.
#pragma once

#include "platform/platform.h"

#include <windows.h>

#include <cstdint>

/// Which modifier keys are down as the message arrives (GetKeyState of the window thread).
struct ModifierKeys {
    bool Shift, Ctrl, Alt;
};

/// What the messages seen so far leave behind.
struct InputTracker {
    bool MouseSeen;  ///< a mouse message has placed the pointer on the surface
    std::uint16_t X, Y, Buttons;  ///< the last sample, for a Shift or Ctrl press without motion
    bool SwallowChar;  ///< the key just pressed was queued as a pair; drop the character it still sends
};

/// One key of the queue: a character byte, or the pair 0, Code.
struct KeyItem {
    bool IsPair;
    std::uint8_t Code;
};

/// What one message changes.
struct InputEffect {
    bool MouseSeen;  ///< X, Y and Buttons replace the mouse state
    std::uint16_t X, Y, Buttons;
    bool KeySeen;
    KeyItem Key;
    bool Handled;  ///< the message must not reach DefWindowProc (it would open the system menu or beep)
};

/// Interprets one message of the window. Mouse wheel positions are in screen pixels, so the caller
/// passes `clientOriginX/Y`, the surface's top-left pixel on the screen.
InputEffect TranslateWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, ModifierKeys modifiers, int clientOriginX,
                             int clientOriginY, InputTracker& tracker);
