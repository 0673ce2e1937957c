// How a backend hands the frame loop its input: what one window event changes, and the mouse state
// the loop samples once a frame, which keeps a press until a frame has read it.
#pragma once

#include <cstdint>
#include <mutex>

/// One key of the queue: a character byte, or the pair 0, Code.
struct KeyItem {
    bool IsPair;
    std::uint8_t Code;
};

/// Most keys one event can give: a text event of one-byte characters.
inline constexpr int MaxKeysPerEvent = 32;

/// What one window event changes.
struct InputEffect {
    bool MouseSeen;  ///< a mouse event on the surface: X, Y and Buttons are the new mouse state
    std::uint16_t X, Y, Buttons;
    int KeyCount;
    KeyItem Keys[MaxKeysPerEvent];
    bool Handled;  ///< the event is the program's alone: the window system must not act on it as well
};

/// What the events seen so far leave behind, as the translation of the next one needs it.
struct InputTracker {
    std::uint16_t HeldButtons;    ///< 1, 2 and 4 summed, as the last mouse event left them
    std::uint16_t HeldModifiers;  ///< 8 and 16 summed, as the last event that told them left them
    bool MouseSeen;               ///< a mouse event has placed the pointer on the surface
    std::uint16_t X, Y;           ///< where, for a Shift or Ctrl press without motion
    bool SwallowText;  ///< the key just pressed was queued from its key code; drop the character it still sends
};

/// A mouse state: pointer column and row on the surface, and the button code.
struct MouseSample {
    std::uint16_t X, Y, Buttons;
    bool operator==(const MouseSample&) const = default;
};

/// The mouse state as the frame loop reads it. The loop reads x, y and the code with three calls, so
/// each read takes the lock on its own and a sample may still mix two events; the code is always the
/// newest of those mixed, so a release (code 0) moves nothing.
/// A button pressed and released between two frames would leave nothing for the loop to see: a
/// state that drops a button the loop has not yet read whole is held back until it has.
struct MousePublication {
    std::mutex Lock;
    MouseSample Shown;            ///< under Lock: what the reads return
    std::uint64_t Generation;     ///< under Lock: bumped at every change of Shown
    std::uint64_t GenerationAtX;  ///< under Lock: Shown's generation when x was last read
    bool PressUnread;             ///< under Lock: Shown holds a button no whole read has returned
    bool HasHeld;                 ///< under Lock: Held waits behind that press
    MouseSample Held;
};

/// No button, the pointer at 0, 0: how a window starts.
void ClearMouse(MousePublication& mouse);
/// A new mouse state from the window's events.
void PublishMouse(MousePublication& mouse, MouseSample sample);
/// The three reads of the frame loop, in its order: x, y, then the code.
std::uint16_t ReadMouseX(MousePublication& mouse);
std::uint16_t ReadMouseY(MousePublication& mouse);
std::uint16_t ReadMouseButtons(MousePublication& mouse);
