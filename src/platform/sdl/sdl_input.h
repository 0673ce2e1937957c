// SDL's mouse, keyboard and window events turned into mouse samples and key bytes, apart from any window.
#pragma once

#include "platform/platform.h"

#include <SDL.h>

#include <atomic>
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

/// The three cells of the mouse state, stored by the window thread and read by the frame loop with no lock.
enum class MouseCell { X, Y, Buttons };
struct MouseStore {
    MouseCell Cell;
    std::uint16_t Value;
};
/// Most stores one mouse event takes.
inline constexpr int MaxMouseStores = 4;
/// The stores that publish one mouse event, in the order they are made.
struct MouseStores {
    int Count;
    MouseStore Stores[MaxMouseStores];
};

/// The order in which a mouse event reaches the cells: the loop reads x, then y, then the code, and
/// may mix two events, so a release stores its code first and a held code is stored last.
MouseStores MouseStoreOrder(std::uint16_t x, std::uint16_t y, std::uint16_t buttons);
/// Makes those stores into the three cells.
void StoreMouseState(std::atomic<std::uint16_t>& x, std::atomic<std::uint16_t>& y, std::atomic<std::uint16_t>& buttons,
                     std::uint16_t newX, std::uint16_t newY, std::uint16_t newButtons);
