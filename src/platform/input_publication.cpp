// How a backend hands the frame loop its input.
#include "platform/input_publication.h"

#include "platform/input_codes.h"

namespace {

constexpr std::uint16_t AnyButton = LeftButtonCode | RightButtonCode | MiddleButtonCode;

void Show(MousePublication& mouse, MouseSample sample) {
    mouse.Shown = sample;
    ++mouse.Generation;
    mouse.PressUnread = (sample.Buttons & AnyButton) != 0;
}

}  // namespace

void ClearMouse(MousePublication& mouse) {
    std::lock_guard<std::mutex> hold(mouse.Lock);
    Show(mouse, {0, 0, 0});
    mouse.HasHeld = false;
}

void PublishMouse(MousePublication& mouse, MouseSample sample) {
    std::lock_guard<std::mutex> hold(mouse.Lock);
    const bool dropsUnreadButton = mouse.PressUnread && (mouse.Shown.Buttons & AnyButton & ~sample.Buttons) != 0;
    // Once one state waits, later ones wait behind it; only the newest is kept, since a frame takes
    // one state and the loop wants the latest.
    if (dropsUnreadButton || mouse.HasHeld) {
        mouse.Held = sample;
        mouse.HasHeld = true;
        return;
    }
    Show(mouse, sample);
}

std::uint16_t ReadMouseX(MousePublication& mouse) {
    std::lock_guard<std::mutex> hold(mouse.Lock);
    mouse.GenerationAtX = mouse.Generation;
    return mouse.Shown.X;
}

std::uint16_t ReadMouseY(MousePublication& mouse) {
    std::lock_guard<std::mutex> hold(mouse.Lock);
    return mouse.Shown.Y;
}

std::uint16_t ReadMouseButtons(MousePublication& mouse) {
    std::lock_guard<std::mutex> hold(mouse.Lock);
    const std::uint16_t buttons = mouse.Shown.Buttons;
    // Only a read whose x, y and code all came from this state has seen the press: a press that
    // arrived between the reads is read again, whole, by the next frame.
    if (mouse.GenerationAtX == mouse.Generation) {
        mouse.PressUnread = false;
        if (mouse.HasHeld) {
            mouse.HasHeld = false;
            Show(mouse, mouse.Held);
        }
    }
    return buttons;
}
