// Window messages turned into mouse samples and key bytes.
#include "platform/win32/win32_input.h"

#include "platform/platform.h"

namespace {

// Button code parts of a mouse sample.
constexpr std::uint16_t LeftButtonCode = 1;
constexpr std::uint16_t RightButtonCode = 2;
constexpr std::uint16_t MiddleButtonCode = 4;
constexpr std::uint16_t ShiftCode = 8;
constexpr std::uint16_t CtrlCode = 16;

// Keys without a character keep the PC keyboard's extended codes, in which Alt+F4 is 107; none of them is 27.
struct NoCharKey {
    WPARAM Key;
    std::uint8_t Plain, Shift, Ctrl, Alt;
};

constexpr NoCharKey NoCharKeys[] = {
    {VK_F1, 59, 84, 94, 104},     {VK_F2, 60, 85, 95, 105},      {VK_F3, 61, 86, 96, 106},
    {VK_F4, 62, 87, 97, 107},     {VK_F5, 63, 88, 98, 108},      {VK_F6, 64, 89, 99, 109},
    {VK_F7, 65, 90, 100, 110},    {VK_F8, 66, 91, 101, 111},     {VK_F9, 67, 92, 102, 112},
    {VK_F10, 68, 93, 103, 113},   {VK_F11, 133, 135, 137, 139},  {VK_F12, 134, 136, 138, 140},
    {VK_HOME, 71, 71, 119, 151},  {VK_UP, 72, 72, 141, 152},     {VK_PRIOR, 73, 73, 132, 153},
    {VK_LEFT, 75, 75, 115, 155},  {VK_RIGHT, 77, 77, 116, 157},  {VK_END, 79, 79, 117, 159},
    {VK_DOWN, 80, 80, 145, 160},  {VK_NEXT, 81, 81, 118, 161},   {VK_INSERT, 82, 82, 146, 162},
    {VK_DELETE, 83, 83, 147, 163},
};

// Alt with a letter gives the letter key's scan code, a to z.
constexpr std::uint8_t AltLetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Alt with 1 to 9 gives 120 to 128, Alt with 0 gives 129.
constexpr std::uint8_t AltDigitOneCode = 120;
constexpr std::uint8_t AltDigitZeroCode = 129;
// Shift+Tab has no character of its own.
constexpr std::uint8_t BackTabCode = 15;
// Characters above this have no one-byte code.
constexpr WPARAM LastLatin1 = 0xFF;

bool OnSurface(int x, int y) { return x >= 0 && y >= 0 && x < SurfaceWidth && y < SurfaceHeight; }

std::uint16_t ButtonsOf(WPARAM keys) {
    return static_cast<std::uint16_t>(((keys & MK_LBUTTON) != 0 ? LeftButtonCode : 0) |
                                      ((keys & MK_RBUTTON) != 0 ? RightButtonCode : 0) |
                                      ((keys & MK_MBUTTON) != 0 ? MiddleButtonCode : 0) |
                                      ((keys & MK_SHIFT) != 0 ? ShiftCode : 0) |
                                      ((keys & MK_CONTROL) != 0 ? CtrlCode : 0));
}

void Sample(InputEffect& effect, InputTracker& tracker, int x, int y, std::uint16_t buttons) {
    // Positions off the surface (a wheel turned with the pointer elsewhere) leave the points where they were.
    if (!OnSurface(x, y)) return;
    effect.MouseSeen = tracker.MouseSeen = true;
    effect.X = tracker.X = static_cast<std::uint16_t>(x);
    effect.Y = tracker.Y = static_cast<std::uint16_t>(y);
    effect.Buttons = tracker.Buttons = buttons;
}

// Shift or Ctrl pressed or released without motion: the last position with the new code.
void ModifierChanged(InputEffect& effect, InputTracker& tracker, ModifierKeys modifiers) {
    if (!tracker.MouseSeen) return;
    auto buttons = static_cast<std::uint16_t>((tracker.Buttons & (LeftButtonCode | RightButtonCode | MiddleButtonCode)) |
                                              (modifiers.Shift ? ShiftCode : 0) | (modifiers.Ctrl ? CtrlCode : 0));
    if (buttons == tracker.Buttons) return;  // a held key repeats
    Sample(effect, tracker, tracker.X, tracker.Y, buttons);
}

bool PairOfKey(WPARAM key, ModifierKeys modifiers, std::uint8_t& code) {
    for (const NoCharKey& k : NoCharKeys) {
        if (k.Key != key) continue;
        code = modifiers.Alt ? k.Alt : modifiers.Ctrl ? k.Ctrl : modifiers.Shift ? k.Shift : k.Plain;
        return true;
    }
    return false;
}

void QueuePair(InputEffect& effect, InputTracker& tracker, std::uint8_t code) {
    effect.KeySeen = true;
    effect.Key = {true, code};
    tracker.SwallowChar = true;
}

}  // namespace

InputEffect TranslateWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, ModifierKeys modifiers, int clientOriginX,
                             int clientOriginY, InputTracker& tracker) {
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
            tracker.SwallowChar = false;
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
            if (tracker.SwallowChar) {
                tracker.SwallowChar = false;
                break;
            }
            // Esc, Enter, Backspace, Tab and Ctrl with a letter arrive here as their control codes.
            if (message == WM_CHAR && wParam <= LastLatin1) {
                effect.KeySeen = true;
                effect.Key = {false, static_cast<std::uint8_t>(wParam)};
            }
            break;
        case WM_CLOSE:
            // The close box, Alt+F4 or the system menu's Close: a pair, and the window stays.
            effect.KeySeen = true;
            effect.Key = {true, CloseRequestCode};
            effect.Handled = true;
            break;
        default:
            break;
    }
    return effect;
}
