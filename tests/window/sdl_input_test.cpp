// SDL events to mouse samples and key bytes, fed as the window thread feeds them: each with the event behind it.
#include "platform/sdl/sdl_input.h"
#include "test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// `state` is SDL's mask of the buttons held during the motion, which a motion event carries
// itself. A button event names only the button that changed.
SDL_Event Motion(int x, int y, Uint32 state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    return e;
}

// With `down` false this is the matching release, which is how Release uses it.
SDL_Event Press(Uint8 button, int x, int y, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Release(Uint8 button, int x, int y) { return Press(button, x, y, false); }

// x and y are the pointer's position, not the distance scrolled, which is fixed at one notch.
SDL_Event Wheel(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return e;
}

// `mod` is the modifier state the event reports. A Shift press therefore carries KMOD_LSHIFT
// itself, and its release KMOD_NONE.
SDL_Event Key(SDL_Keycode key, Uint16 mod, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event KeyUp(SDL_Keycode key, Uint16 mod) { return Key(key, mod, false); }

// The event has a fixed array for its text: SDL_strlcpy cuts longer text short and always ends it
// with a zero.
SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// What a whole sequence of events leaves behind: the last mouse sample, not a list of them, but
// every key byte in order.
struct Outcome {
    int Samples = 0;
    std::uint16_t X = 0, Y = 0, Buttons = 0;  ///< the last sample
    std::vector<int> Bytes;                   ///< the key queue's bytes, pairs as 0 and the code
};

// Runs the events through one tracker, so that modifiers, held buttons and text to be left out
// carry over from event to event as in a live session.
Outcome Feed(const std::vector<SDL_Event>& events) {
    Outcome outcome;
    InputTracker tracker{};
    for (std::size_t k = 0; k < events.size(); ++k) {
        // The event behind is needed because a motion to the edge can only be told from an
        // invented one by the leave that follows it. The last event has none and gets null.
        const SDL_Event* next = k + 1 < events.size() ? &events[k + 1] : nullptr;
        InputEffect effect = TranslateEvent(events[k], next, tracker);
        // An event without a sample leaves the values of the one before, which is how the cases
        // see that a motion outside changed nothing.
        if (effect.MouseSeen) {
            ++outcome.Samples;
            outcome.X = effect.X;
            outcome.Y = effect.Y;
            outcome.Buttons = effect.Buttons;
        }
        for (int i = 0; i < effect.KeyCount; ++i) {
            // A pair is written out as two numbers: F1 gives 0, 59.
            if (effect.Keys[i].IsPair) outcome.Bytes.push_back(0);
            outcome.Bytes.push_back(effect.Keys[i].Code);
        }
    }
    return outcome;
}

std::string Show(const std::vector<int>& bytes) {
    std::string text = "{";
    for (std::size_t k = 0; k < bytes.size(); ++k) text += (k ? ", " : "") + std::to_string(bytes[k]);
    return text + "}";
}

// A type of this test's own, in the unnamed namespace: it holds SDL events and a button code,
// where the MouseCase of the window tests holds xdotool steps and two points.
struct MouseCase {
    const char* Name;
    std::vector<SDL_Event> Events;
    std::uint16_t X, Y, Buttons;  ///< the mouse state afterwards
};

// The expected code is a sum: left 1, right 2, middle 4, Shift 8, Ctrl 16. Ctrl with the left
// button is thus 17.
TEST(SdlMouse, EachEventInsideSetsPositionAndCodeFromTheEventsThemselves) {
    // SDL's masks are not the codes expected: SDL has 2 for the middle button and 4 for the right
    // one, the code has them the other way round. The cases with the right button would catch a
    // mask passed on as it is.
    const Uint32 left = SDL_BUTTON_LMASK, right = SDL_BUTTON_RMASK;
    // The edge cases come in opposites. A motion to the last column is dropped when a leave
    // follows, yet one to the corner counts when nothing does, and one well inside counts even
    // before a leave. A release outside gives no sample, so the code still shows the button held.
    const MouseCase cases[] = {
        {"motion carries its position and buttons", {Motion(10, 20, left)}, 10, 20, 1},
        {"motion with two buttons held sums them", {Motion(11, 21, left | right)}, 11, 21, 3},
        {"presses add up", {Press(SDL_BUTTON_RIGHT, 5, 5), Press(SDL_BUTTON_LEFT, 6, 6)}, 6, 6, 3},
        {"a release takes its button away",
         {Press(SDL_BUTTON_RIGHT, 5, 5), Press(SDL_BUTTON_MIDDLE, 6, 6), Release(SDL_BUTTON_RIGHT, 7, 7)},
         7,
         7,
         4},
        {"Shift from the last key event joins a plain motion",
         {Key(SDLK_LSHIFT, KMOD_LSHIFT), Motion(30, 40, 0)},
         30,
         40,
         8},
        {"Ctrl and the left button", {Key(SDLK_RCTRL, KMOD_RCTRL), Press(SDL_BUTTON_LEFT, 1, 2)}, 1, 2, 17},
        {"a released Shift is gone from the next motion",
         {Key(SDLK_LSHIFT, KMOD_LSHIFT), KeyUp(SDLK_LSHIFT, KMOD_NONE), Motion(3, 4, 0)},
         3,
         4,
         0},
        {"the wheel carries the pointer's position and the buttons held",
         {Press(SDL_BUTTON_MIDDLE, 1, 1), Wheel(300, 200)},
         300,
         200,
         4},
        {"a drag beyond the surface changes nothing",
         {Motion(100, 100, left), Motion(850, 100, left), Motion(-3, 50, left), Motion(400, SurfaceHeight, left)},
         100,
         100,
         1},
        {"a release outside is not seen",
         {Press(SDL_BUTTON_LEFT, 10, 10), Release(SDL_BUTTON_LEFT, 900, 10)},
         10,
         10,
         1},
        {"the motion SDL invents at the edge as the pointer leaves is dropped",
         {Key(SDLK_LSHIFT, KMOD_LSHIFT), Motion(100, 100, 0), Motion(LastColumn, 100, 0),
          WindowEvent(SDL_WINDOWEVENT_LEAVE)},
         100,
         100,
         8},
        {"a real motion to the corner counts", {Motion(LastColumn, LastRow, left)}, LastColumn, LastRow, 1},
        {"a motion inside before a leave counts",
         {Motion(400, 300, right), WindowEvent(SDL_WINDOWEVENT_LEAVE)},
         400,
         300,
         2},
    };
    for (const MouseCase& c : cases) {
        Outcome outcome = Feed(c.Events);
        // Asking for a sample keeps the zeros an Outcome starts with from passing as a result.
        EXPECT_TRUE(outcome.Samples > 0 && outcome.X == c.X && outcome.Y == c.Y && outcome.Buttons == c.Buttons)
            << c.Name << ": mouse (" << outcome.X << ", " << outcome.Y << ") code " << outcome.Buttons << " after "
            << outcome.Samples << " samples, expected (" << c.X << ", " << c.Y << ") code " << c.Buttons;
    }
}

// SurfaceWidth and SurfaceHeight are the first column and row outside, -1 the last ones before the
// surface. The motion to (0, 300) lies inside, but on the edge with a leave behind it, so it gives
// no sample either.
TEST(SdlMouse, EventsOutsideAloneGiveNoSample) {
    Outcome outcome = Feed({Motion(SurfaceWidth, 10, 0), Press(SDL_BUTTON_LEFT, 10, SurfaceHeight), Wheel(-1, -1),
                            Motion(0, 300, 0), WindowEvent(SDL_WINDOWEVENT_LEAVE)});
    EXPECT_EQ(outcome.Samples, 0) << "last sample (" << outcome.X << ", " << outcome.Y << ") code " << outcome.Buttons;
}

struct KeyCase {
    const char* Name;
    std::vector<SDL_Event> Events;
    std::vector<int> Bytes;
};

// Printable characters come from text events, and keys that send no text from key events. Taking
// both would queue a character twice, so most cases feed the two together, as SDL sends them.
// After Alt+X the "x" is left out, but the "y" of the next key must come through.
TEST(SdlKeys, KeysBecomeTheBytesOfTheQueue) {
    // Ctrl with a letter gives the letter's place in the alphabet: c is 3, z is 26, and "[", just
    // behind Z in ASCII, is 27. In the Latin-1 case the UTF-8 bytes C3 A9 are U+00E9, so 233, and
    // C3 BC gives 252; the character between them, U+20AC, is above 255 and gives nothing.
    const KeyCase cases[] = {
        {"a character comes from its text event, once", {Key(SDLK_a, 0), Text("a"), KeyUp(SDLK_a, 0)}, {97}},
        {"Shift with a letter", {Key(SDLK_LSHIFT, KMOD_LSHIFT), Key(SDLK_b, KMOD_LSHIFT), Text("B")}, {66}},
        {"Enter, Tab, Backspace and Esc",
         {Key(SDLK_RETURN, 0), Key(SDLK_TAB, 0), Key(SDLK_BACKSPACE, 0), Key(SDLK_ESCAPE, 0)},
         {13, 9, 8, 27}},
        {"Ctrl with a letter gives its control code", {Key(SDLK_c, KMOD_LCTRL), Key(SDLK_z, KMOD_RCTRL)}, {3, 26}},
        {"Ctrl+[ is 27, as Esc", {Key(SDLK_LEFTBRACKET, KMOD_LCTRL)}, {27}},
        {"arrows, function keys and the editing keys give pairs",
         {Key(SDLK_RIGHT, 0), Key(SDLK_F1, 0), Key(SDLK_HOME, 0), Key(SDLK_DELETE, 0), Key(SDLK_F12, 0)},
         {0, 77, 0, 59, 0, 71, 0, 83, 0, 134}},
        {"Alt+F4 gives the close request's pair", {Key(SDLK_F4, KMOD_LALT)}, {0, 107}},
        {"the close box gives 0, 107", {WindowEvent(SDL_WINDOWEVENT_CLOSE)}, {0, 107}},
        {"Alt with a letter gives a pair and not its text as well",
         {Key(SDLK_x, KMOD_LALT), Text("x"), Key(SDLK_y, 0), Text("y")},
         {0, 45, 121}},
        {"Alt with a digit", {Key(SDLK_1, KMOD_LALT), Text("1"), Key(SDLK_0, KMOD_LALT), Text("0")}, {0, 120, 0, 129}},
        {"a keypad digit with Num Lock comes once", {Key(SDLK_KP_1, KMOD_NUM), Text("1")}, {49}},
        {"a keypad digit without Num Lock is its navigation key",
         {Key(SDLK_KP_8, 0), Key(SDLK_KP_PERIOD, 0)},
         {0, 72, 0, 83}},
        {"the keypad's Enter", {Key(SDLK_KP_ENTER, KMOD_NUM)}, {13}},
        {"modifier keys alone give nothing",
         {Key(SDLK_LSHIFT, KMOD_LSHIFT), Key(SDLK_RCTRL, KMOD_RCTRL), Key(SDLK_LALT, KMOD_LALT),
          Key(SDLK_RALT, KMOD_RALT), Key(SDLK_LGUI, KMOD_LGUI), Key(SDLK_CAPSLOCK, KMOD_CAPS),
          Key(SDLK_NUMLOCKCLEAR, 0)},
         {}},
        {"text in Latin-1 gives one byte a character; other characters give none",
         {Text("\xC3\xA9\xE2\x82\xAC\xC3\xBC")},
         {233, 252}},
        {"AltGr (Ctrl with Alt) leaves the character to the text",
         {Key(SDLK_q, KMOD_LCTRL | KMOD_RALT), Text("@")},
         {64}},
    };
    for (const KeyCase& c : cases) {
        Outcome outcome = Feed(c.Events);
        EXPECT_EQ(outcome.Bytes, c.Bytes)
            << c.Name << ": queued " << Show(outcome.Bytes) << ", expected " << Show(c.Bytes);
    }
}

// Tries every key with each modifier set instead of chosen cases. A byte of 0 announces a pair, so
// a plain character of 0 would be read as the start of one, and 27 is Esc's byte, which no pair
// may carry as its code.
TEST(SdlKeys, NoKeyDownGivesAPairOf27OrAZeroCharacter) {
    std::vector<SDL_Keycode> keys;
    for (SDL_Keycode k = 0; k < 128; ++k) keys.push_back(k);
    // Keys without a character have their scancode with bit 30 set as keycode, far above the 128
    // character codes of the loop before, so they need a loop of their own.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) keys.push_back(SDL_SCANCODE_TO_KEYCODE(s));
    const Uint16 mods[] = {KMOD_NONE,
                           KMOD_LSHIFT,
                           KMOD_LCTRL,
                           KMOD_LALT,
                           KMOD_RALT,
                           KMOD_LCTRL | KMOD_LSHIFT,
                           KMOD_LALT | KMOD_LSHIFT,
                           KMOD_LCTRL | KMOD_LALT,
                           KMOD_NUM,
                           KMOD_NUM | KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT};
    for (SDL_Keycode key : keys) {
        for (Uint16 mod : mods) {
            // A fresh tracker for each combination, so that no modifier or held-back text from the
            // one before plays a part.
            InputTracker tracker{};
            InputEffect effect = TranslateEvent(Key(key, mod), nullptr, tracker);
            for (int i = 0; i < effect.KeyCount; ++i) {
                const KeyItem& item = effect.Keys[i];
                // A plain 27 is allowed, since Esc and Ctrl+[ give it; 0 is refused in both forms.
                EXPECT_TRUE(item.IsPair ? item.Code != 27 && item.Code != 0 : item.Code != 0)
                    << "key " << key << " with modifiers 0x" << std::hex << mod << std::dec << " gives "
                    << (item.IsPair ? "the pair 0, " : "the byte ") << int(item.Code);
            }
        }
    }
}

}  // namespace
