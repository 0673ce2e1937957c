// SDL's mouse, keyboard and window events turned into mouse samples and key bytes, apart from any window.
#pragma once

#include "platform/platform.h"

#include <SDL.h>

#include <cstdint>

/// What the events seen so far say is held down.
struct InputTracker {
    std::uint16_t HeldButtons;    ///< 1, 2 and 4 summed, from the last mouse event
    std::uint16_t HeldModifiers;  ///< 8 and 16 summed, from the last key event
    bool SwallowText;  ///< the key just pressed was queued from its key code; drop the text it may still send
};

/// One key of the queue: a character byte, or the pair 0, Code.
struct KeyItem {
    bool IsPair;
    std::uint8_t Code;
};

/// Most keys one event can give: a text event of one-byte characters.
inline constexpr int MaxKeysPerEvent = SDL_TEXTINPUTEVENT_TEXT_SIZE;

/// What one event changes.
struct InputEffect {
    bool MouseSeen;  ///< a mouse event inside the surface: X, Y and Buttons replace the mouse state
    std::uint16_t X, Y, Buttons;
    int KeyCount;
    KeyItem Keys[MaxKeysPerEvent];
};

/// Interprets `event`; `next` is the event queued right behind it (nullptr when none), which tells the
/// motion SDL invents as the pointer leaves the window from a real one.
InputEffect TranslateEvent(const SDL_Event& event, const SDL_Event* next, InputTracker& tracker);
