// SDL's mouse, keyboard and window events turned into mouse samples and key bytes.
#include "platform/sdl/sdl_input.h"

#include "platform/input_codes.h"
#include "platform/page_store.h"

namespace {

/// Keys without a character, by the SDL key that gives them.
struct NoCharKeyOf {
    SDL_Keycode Key;
    NoCharKey Which;
};

constexpr NoCharKeyOf NoCharKeys[] = {
    {SDLK_F1, NoCharKey::F1},         {SDLK_F2, NoCharKey::F2},
    {SDLK_F3, NoCharKey::F3},         {SDLK_F4, NoCharKey::F4},
    {SDLK_F5, NoCharKey::F5},         {SDLK_F6, NoCharKey::F6},
    {SDLK_F7, NoCharKey::F7},         {SDLK_F8, NoCharKey::F8},
    {SDLK_F9, NoCharKey::F9},         {SDLK_F10, NoCharKey::F10},
    {SDLK_F11, NoCharKey::F11},       {SDLK_F12, NoCharKey::F12},
    {SDLK_HOME, NoCharKey::Home},     {SDLK_UP, NoCharKey::Up},
    {SDLK_PAGEUP, NoCharKey::PageUp}, {SDLK_LEFT, NoCharKey::Left},
    {SDLK_RIGHT, NoCharKey::Right},   {SDLK_END, NoCharKey::End},
    {SDLK_DOWN, NoCharKey::Down},     {SDLK_PAGEDOWN, NoCharKey::PageDown},
    {SDLK_INSERT, NoCharKey::Insert}, {SDLK_DELETE, NoCharKey::Delete},
};

constexpr std::uint8_t EnterByte = 13, TabByte = 9, BackspaceByte = 8;

// The key a keypad key stands for while Num Lock is off.
SDL_Keycode KeypadNavigation(SDL_Keycode key) {
    switch (key) {
        case SDLK_KP_7:
            return SDLK_HOME;
        case SDLK_KP_8:
            return SDLK_UP;
        case SDLK_KP_9:
            return SDLK_PAGEUP;
        case SDLK_KP_4:
            return SDLK_LEFT;
        case SDLK_KP_6:
            return SDLK_RIGHT;
        case SDLK_KP_1:
            return SDLK_END;
        case SDLK_KP_2:
            return SDLK_DOWN;
        case SDLK_KP_3:
            return SDLK_PAGEDOWN;
        case SDLK_KP_0:
            return SDLK_INSERT;
        case SDLK_KP_PERIOD:
            return SDLK_DELETE;
        default:
            return key;
    }
}

// The key a key-down event queues by its key code. Keys that type a character are left to the text
// event, which knows the layout, Shift and dead keys; so are keypad digits, or they would come twice.
bool KeyDownItem(SDL_Keycode key, std::uint16_t mod, KeyItem& item) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    switch (key) {
        case SDLK_ESCAPE:
            item = {false, EscKeyCode};
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            item = {false, EnterByte};
            return true;
        case SDLK_BACKSPACE:
            item = {false, BackspaceByte};
            return true;
        case SDLK_TAB:
            item = shift ? KeyItem{true, BackTabCode} : KeyItem{false, TabByte};
            return true;
        default:
            break;
    }
    if ((mod & KMOD_NUM) == 0) key = KeypadNavigation(key);
    for (const NoCharKeyOf& k : NoCharKeys) {
        if (k.Key != key) continue;
        item = {true, NoCharCode(k.Which, shift, ctrl, alt)};
        return true;
    }
    // Ctrl with Alt is AltGr on many layouts, which types a character: the text event has it.
    if (ctrl && !alt) {
        if (key >= SDLK_a && key <= SDLK_z) {
            item = {false, static_cast<std::uint8_t>(key - SDLK_a + 1)};
            return true;
        }
        // Ctrl+[ is Esc's control code, so it ends the program as Esc does.
        if (key == SDLK_LEFTBRACKET || key == SDLK_BACKSLASH || key == SDLK_RIGHTBRACKET) {
            item = {false, static_cast<std::uint8_t>(key - SDLK_LEFTBRACKET + EscKeyCode)};
            return true;
        }
    }
    // The right Alt may be AltGr: only the left one makes Alt pairs of letters and digits.
    if ((mod & KMOD_LALT) != 0 && !ctrl) {
        if (key >= SDLK_a && key <= SDLK_z) {
            item = {true, AltLetterCodes[key - SDLK_a]};
            return true;
        }
        if (key >= SDLK_1 && key <= SDLK_9) {
            item = {true, static_cast<std::uint8_t>(AltDigitOneCode + (key - SDLK_1))};
            return true;
        }
        if (key == SDLK_0) {
            item = {true, AltDigitZeroCode};
            return true;
        }
    }
    return false;
}

std::uint16_t ModifierCode(std::uint16_t mod) {
    return static_cast<std::uint16_t>(((mod & KMOD_SHIFT) != 0 ? ShiftCode : 0) |
                                      ((mod & KMOD_CTRL) != 0 ? CtrlCode : 0));
}

std::uint16_t ButtonsOfMask(Uint32 mask) {
    return static_cast<std::uint16_t>(((mask & SDL_BUTTON_LMASK) != 0 ? LeftButtonCode : 0) |
                                      ((mask & SDL_BUTTON_RMASK) != 0 ? RightButtonCode : 0) |
                                      ((mask & SDL_BUTTON_MMASK) != 0 ? MiddleButtonCode : 0));
}

std::uint16_t ButtonCode(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return LeftButtonCode;
        case SDL_BUTTON_RIGHT:
            return RightButtonCode;
        case SDL_BUTTON_MIDDLE:
            return MiddleButtonCode;
        default:
            return 0;
    }
}

bool OnSurface(Sint32 x, Sint32 y) { return x >= 0 && y >= 0 && x < SurfaceWidth && y < SurfaceHeight; }

bool OnEdge(Sint32 x, Sint32 y) { return x == 0 || y == 0 || x == SurfaceWidth - 1 || y == SurfaceHeight - 1; }

// When the pointer leaves with no button held, SDL queues a motion clamped to the edge and, right
// behind it, the window's leave event; the pointer is then already outside.
bool IsInventedLeavingMotion(const SDL_MouseMotionEvent& motion, const SDL_Event* next) {
    return next != nullptr && next->type == SDL_WINDOWEVENT && next->window.event == SDL_WINDOWEVENT_LEAVE &&
           OnEdge(motion.x, motion.y);
}

void SampleMouse(InputEffect& effect, Sint32 x, Sint32 y, const InputTracker& tracker) {
    // A drag carried beyond the window reports coordinates off the surface; the point stays where it was.
    if (!OnSurface(x, y)) return;
    effect.MouseSeen = true;
    effect.X = static_cast<std::uint16_t>(x);
    effect.Y = static_cast<std::uint16_t>(y);
    effect.Buttons = static_cast<std::uint16_t>(tracker.HeldButtons | tracker.HeldModifiers);
}

void QueueKey(InputEffect& effect, KeyItem item) {
    if (effect.KeyCount < MaxKeysPerEvent) effect.Keys[effect.KeyCount++] = item;
}

// Queues the characters of a UTF-8 text that fit in one byte (Latin-1); other characters have no code.
void QueueText(InputEffect& effect, const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < SDL_TEXTINPUTEVENT_TEXT_SIZE && bytes[i] != 0; ++i) {
        unsigned code = bytes[i];
        if (code >= 0x80) {
            // Only the lead bytes 0xC2 and 0xC3 begin a character below 256.
            bool latin1 =
                (code == 0xC2 || code == 0xC3) && i + 1 < SDL_TEXTINPUTEVENT_TEXT_SIZE && (bytes[i + 1] & 0xC0) == 0x80;
            if (!latin1) continue;
            code = ((code & 0x1F) << 6) | (bytes[++i] & 0x3F);
        }
        bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        if (!control) QueueKey(effect, {false, static_cast<std::uint8_t>(code)});
    }
}

}  // namespace

InputEffect TranslateEvent(const SDL_Event& event, const SDL_Event* next, InputTracker& tracker) {
    InputEffect effect{};
    switch (event.type) {
        case SDL_MOUSEMOTION:
            tracker.HeldButtons = ButtonsOfMask(event.motion.state);
            if (!IsInventedLeavingMotion(event.motion, next))
                SampleMouse(effect, event.motion.x, event.motion.y, tracker);
            break;
        case SDL_MOUSEBUTTONDOWN:
            tracker.HeldButtons = static_cast<std::uint16_t>(tracker.HeldButtons | ButtonCode(event.button.button));
            SampleMouse(effect, event.button.x, event.button.y, tracker);
            break;
        case SDL_MOUSEBUTTONUP:
            tracker.HeldButtons = static_cast<std::uint16_t>(tracker.HeldButtons & ~ButtonCode(event.button.button));
            SampleMouse(effect, event.button.x, event.button.y, tracker);
            break;
        case SDL_MOUSEWHEEL:
            SampleMouse(effect, event.wheel.mouseX, event.wheel.mouseY, tracker);
            break;
        case SDL_KEYDOWN: {
            tracker.HeldModifiers = ModifierCode(event.key.keysym.mod);
            tracker.SwallowText = false;
            KeyItem item{};
            if (KeyDownItem(event.key.keysym.sym, event.key.keysym.mod, item)) {
                QueueKey(effect, item);
                // Alt with a letter may still send the letter as text.
                SDL_Keycode key = event.key.keysym.sym;
                tracker.SwallowText = key >= SDLK_SPACE && key < SDLK_DELETE;
            }
            break;
        }
        case SDL_KEYUP:
            tracker.HeldModifiers = ModifierCode(event.key.keysym.mod);
            break;
        case SDL_TEXTINPUT:
            if (tracker.SwallowText) {
                tracker.SwallowText = false;
                break;
            }
            QueueText(effect, event.text.text);
            break;
        case SDL_WINDOWEVENT:
            // The close box, or Alt+F4 turned into a close request by a window manager.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) QueueKey(effect, {true, CloseRequestCode});
            break;
        default:
            break;
    }
    return effect;
}
