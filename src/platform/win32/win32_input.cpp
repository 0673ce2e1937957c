// Window messages turned into mouse samples and key bytes.
#include "platform/win32/win32_input.h"

#include "platform/input_codes.h"
#include "platform/platform.h"

namespace {

// Keys without a character, by the Windows key that gives them.
struct NoCharKeyOf {
    WPARAM Key;
    NoCharKey Which;
};

constexpr NoCharKeyOf NoCharKeys[] = {
    {VK_F1, NoCharKey::F1},         {VK_F2, NoCharKey::F2},         {VK_F3, NoCharKey::F3},
    {VK_F4, NoCharKey::F4},         {VK_F5, NoCharKey::F5},         {VK_F6, NoCharKey::F6},
    {VK_F7, NoCharKey::F7},         {VK_F8, NoCharKey::F8},         {VK_F9, NoCharKey::F9},
    {VK_F10, NoCharKey::F10},       {VK_F11, NoCharKey::F11},       {VK_F12, NoCharKey::F12},
    {VK_HOME, NoCharKey::Home},     {VK_UP, NoCharKey::Up},         {VK_PRIOR, NoCharKey::PageUp},
    {VK_LEFT, NoCharKey::Left},     {VK_RIGHT, NoCharKey::Right},   {VK_END, NoCharKey::End},
    {VK_DOWN, NoCharKey::Down},     {VK_NEXT, NoCharKey::PageDown}, {VK_INSERT, NoCharKey::Insert},
    {VK_DELETE, NoCharKey::Delete},
};
// Characters above this have no one-byte code.
constexpr WPARAM LastLatin1 = 0xFF;

bool OnSurface(int x, int y) { return x >= 0 && y >= 0 && x < SurfaceWidth && y < SurfaceHeight; }

std::uint16_t ButtonsOf(WPARAM keys) {
    return static_cast<std::uint16_t>(
        ((keys & MK_LBUTTON) != 0 ? LeftButtonCode : 0) | ((keys & MK_RBUTTON) != 0 ? RightButtonCode : 0) |
        ((keys & MK_MBUTTON) != 0 ? MiddleButtonCode : 0) | ((keys & MK_SHIFT) != 0 ? ShiftCode : 0) |
        ((keys & MK_CONTROL) != 0 ? CtrlCode : 0));
}

void Sample(InputEffect& effect, InputTracker& tracker, int x, int y, std::uint16_t buttons) {
    // Positions off the surface (a wheel turned with the pointer elsewhere) leave the points where they were.
    if (!OnSurface(x, y)) return;
    effect.MouseSeen = tracker.MouseSeen = true;
    effect.X = tracker.X = static_cast<std::uint16_t>(x);
    effect.Y = tracker.Y = static_cast<std::uint16_t>(y);
    effect.Buttons = buttons;
    tracker.HeldButtons = static_cast<std::uint16_t>(buttons & (LeftButtonCode | RightButtonCode | MiddleButtonCode));
    tracker.HeldModifiers = static_cast<std::uint16_t>(buttons & (ShiftCode | CtrlCode));
}

// Shift or Ctrl pressed or released without motion: the last position with the new code.
void ModifierChanged(InputEffect& effect, InputTracker& tracker, ModifierKeys modifiers) {
    if (!tracker.MouseSeen) return;
    const auto held = static_cast<std::uint16_t>((modifiers.Shift ? ShiftCode : 0) | (modifiers.Ctrl ? CtrlCode : 0));
    if (held == tracker.HeldModifiers) return;  // a held key repeats
    const auto buttons = static_cast<std::uint16_t>(tracker.HeldButtons | held);
    Sample(effect, tracker, tracker.X, tracker.Y, buttons);
}

bool PairOfKey(WPARAM key, ModifierKeys modifiers, std::uint8_t& code) {
    for (const NoCharKeyOf& k : NoCharKeys) {
        if (k.Key != key) continue;
        code = NoCharCode(k.Which, modifiers.Shift, modifiers.Ctrl, modifiers.Alt);
        return true;
    }
    return false;
}

void QueueKey(InputEffect& effect, KeyItem key) { effect.Keys[effect.KeyCount++] = key; }

void QueuePair(InputEffect& effect, InputTracker& tracker, std::uint8_t code) {
    QueueKey(effect, {true, code});
    tracker.SwallowText = true;
}

}  // namespace

InputEffect TranslateWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, ModifierKeys modifiers,
                                   int clientOriginX, int clientOriginY, InputTracker& tracker) {
    InputEffect effect{};
    // Client coordinates are signed 16-bit halves of lParam: a drag beyond the left edge is negative.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            Sample(effect, tracker, x, y, ButtonsOf(wParam));
            break;
        case WM_MOUSEWHEEL:
            Sample(effect, tracker, x - clientOriginX, y - clientOriginY, ButtonsOf(GET_KEYSTATE_WPARAM(wParam)));
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            tracker.SwallowText = false;
            if (wParam == VK_SHIFT || wParam == VK_CONTROL) {
                ModifierChanged(effect, tracker, modifiers);
                break;
            }
            // Alt alone and F10 would enter the menu mode of a window that has no menu.
            if (wParam == VK_MENU || wParam == VK_F10) effect.Handled = true;
            // Alt+F4 is left to the system, which makes it the close request below.
            if (message == WM_SYSKEYDOWN && wParam == VK_F4) break;
            std::uint8_t code = 0;
            if (PairOfKey(wParam, modifiers, code)) {
                QueuePair(effect, tracker, code);
                effect.Handled = effect.Handled || message == WM_SYSKEYDOWN;
            } else if (wParam == VK_TAB && modifiers.Shift && !modifiers.Ctrl && !modifiers.Alt) {
                QueuePair(effect, tracker, BackTabCode);
            } else if (message == WM_SYSKEYDOWN && !modifiers.Ctrl) {
                // Alt with a letter or a digit; Ctrl with Alt is AltGr, which types a character.
                if (wParam >= 'A' && wParam <= 'Z') {
                    QueuePair(effect, tracker, AltLetterCodes[wParam - 'A']);
                    effect.Handled = true;
                } else if (wParam >= '1' && wParam <= '9') {
                    QueuePair(effect, tracker, static_cast<std::uint8_t>(AltDigitOneCode + (wParam - '1')));
                    effect.Handled = true;
                } else if (wParam == '0') {
                    QueuePair(effect, tracker, AltDigitZeroCode);
                    effect.Handled = true;
                }
            }
            break;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wParam == VK_SHIFT || wParam == VK_CONTROL) ModifierChanged(effect, tracker, modifiers);
            // Releasing Alt or F10 would open the system menu.
            if (wParam == VK_MENU || wParam == VK_F10) effect.Handled = true;
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            effect.Handled = message == WM_SYSCHAR;
            if (tracker.SwallowText) {
                tracker.SwallowText = false;
                break;
            }
            // Esc, Enter, Backspace, Tab and Ctrl with a letter arrive here as their control codes.
            if (message == WM_CHAR && wParam <= LastLatin1)
                QueueKey(effect, {false, static_cast<std::uint8_t>(wParam)});
            break;
        case WM_CLOSE:
            // The close box, Alt+F4 or the system menu's Close: a pair, and the window stays.
            QueueKey(effect, {true, CloseRequestCode});
            effect.Handled = true;
            break;
        default:
            break;
    }
    return effect;
}
