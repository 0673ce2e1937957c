// Window messages to mouse samples and key bytes: buttons and modifiers summed, keys as bytes and pairs.
#include "platform/win32/win32_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// One message as the window procedure receives it, with the modifiers held at that moment.
struct Message {
    UINT Id;
    WPARAM W;
    LPARAM L;
    ModifierKeys Held;
};

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

constexpr ModifierKeys None{false, false, false};
constexpr ModifierKeys Shift{true, false, false};
constexpr ModifierKeys Ctrl{false, true, false};
constexpr ModifierKeys Alt{false, false, true};
constexpr ModifierKeys CtrlAlt{false, true, true};

/// Where the screen puts the surface's top-left pixel in these cases.
constexpr int OriginX = 240, OriginY = 230;

// Feeds the messages in order; returns the key bytes queued and the last mouse sample as text.
std::string Feed(const std::vector<Message>& messages, std::vector<bool>* handled = nullptr) {
    InputTracker tracker{};
    std::string keys, mouse = "none";
    for (const Message& m : messages) {
        InputEffect e = TranslateWindowMessage(m.Id, m.W, m.L, m.Held, OriginX, OriginY, tracker);
        if (e.MouseSeen) mouse = std::to_string(e.X) + "," + std::to_string(e.Y) + " code " + std::to_string(e.Buttons);
        for (int k = 0; k < e.KeyCount; ++k)
            keys += (e.Keys[k].IsPair ? "0 " : "") + std::to_string(e.Keys[k].Code) + " ";
        if (handled != nullptr) handled->push_back(e.Handled);
    }
    return "mouse " + mouse + "; keys " + keys;
}

struct InputCase {
    const char* Name;
    std::vector<Message> Messages;
    const char* Expected;
};

TEST(Win32Input, MessagesGiveTheSamplesAndBytesOfTheDesktopProgram) {
    const InputCase cases[] = {
        {"no message", {}, "mouse none; keys "},
        {"left drag",
         {{WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20), None}, {WM_MOUSEMOVE, MK_LBUTTON, At(30, 40), None}},
         "mouse 30,40 code 1; keys "},
        {"release", {{WM_LBUTTONUP, 0, At(31, 41), None}}, "mouse 31,41 code 0; keys "},
        {"right and middle", {{WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, At(5, 6), None}}, "mouse 5,6 code 6; keys "},
        {"left with Shift and Ctrl",
         {{WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT | MK_CONTROL, At(799, 599), None}},
         "mouse 799,599 code 25; keys "},
        {"a drag beyond the left edge keeps the last point inside",
         {{WM_MOUSEMOVE, MK_LBUTTON, At(3, 9), None},
          {WM_MOUSEMOVE, MK_LBUTTON, At(-4, 9), None},
          {WM_MOUSEMOVE, MK_LBUTTON, At(800, 9), None}},
         "mouse 3,9 code 1; keys "},
        {"the wheel, in screen pixels",
         {{WM_MOUSEWHEEL, MAKEWPARAM(MK_RBUTTON, 120), At(OriginX + 7, OriginY + 8), None}},
         "mouse 7,8 code 2; keys "},
        {"Shift pressed and released without motion",
         {{WM_MOUSEMOVE, 0, At(50, 60), None}, {WM_KEYDOWN, VK_SHIFT, 0, Shift}},
         "mouse 50,60 code 8; keys "},
        {"Ctrl released while the right button stays",
         {{WM_MOUSEMOVE, MK_RBUTTON | MK_CONTROL, At(1, 2), Ctrl}, {WM_KEYUP, VK_CONTROL, 0, None}},
         "mouse 1,2 code 2; keys "},
        {"Shift before any mouse message moves nothing", {{WM_KEYDOWN, VK_SHIFT, 0, Shift}}, "mouse none; keys "},
        {"characters, Esc and Ctrl+[",
         {{WM_CHAR, 'a', 0, None}, {WM_CHAR, 27, 0, None}, {WM_CHAR, 27, 0, Ctrl}, {WM_CHAR, 0xE9, 0, None}},
         "mouse none; keys 97 27 27 233 "},
        {"arrows and function keys as pairs, their characters dropped",
         {{WM_KEYDOWN, VK_RIGHT, 0, None},
          {WM_KEYDOWN, VK_F1, 0, Shift},
          {WM_KEYDOWN, VK_HOME, 0, Ctrl},
          {WM_SYSKEYDOWN, VK_DOWN, 0, Alt}},
         "mouse none; keys 0 77 0 84 0 119 0 160 "},
        {"Shift+Tab is a pair, Tab a character",
         {{WM_KEYDOWN, VK_TAB, 0, Shift}, {WM_CHAR, 9, 0, Shift}, {WM_KEYDOWN, VK_TAB, 0, None}, {WM_CHAR, 9, 0, None}},
         "mouse none; keys 0 15 9 "},
        {"Alt with a letter and digits",
         {{WM_SYSKEYDOWN, 'X', 0, Alt},
          {WM_SYSCHAR, 'x', 0, Alt},
          {WM_SYSKEYDOWN, '1', 0, Alt},
          {WM_SYSKEYDOWN, '0', 0, Alt}},
         "mouse none; keys 0 45 0 120 0 129 "},
        {"AltGr types its character",
         {{WM_KEYDOWN, 'Q', 0, CtrlAlt}, {WM_CHAR, '@', 0, CtrlAlt}},
         "mouse none; keys 64 "},
        {"Alt+F4 gives one close request",
         {{WM_SYSKEYDOWN, VK_F4, 0, Alt}, {WM_CLOSE, 0, 0, Alt}},
         "mouse none; keys 0 107 "},
        {"the close box", {{WM_CLOSE, 0, 0, None}}, "mouse none; keys 0 107 "},
    };
    for (const InputCase& c : cases) EXPECT_EQ(Feed(c.Messages), c.Expected) << c.Name;
}

TEST(Win32Input, KeysThatWouldOpenTheSystemMenuOrCloseTheWindowStayWithTheProgram) {
    std::vector<bool> handled;
    Feed({{WM_SYSKEYDOWN, VK_MENU, 0, Alt},
          {WM_SYSKEYUP, VK_MENU, 0, None},
          {WM_SYSKEYDOWN, VK_F10, 0, None},
          {WM_SYSCHAR, 'x', 0, Alt},
          {WM_CLOSE, 0, 0, None},
          {WM_SYSKEYDOWN, VK_F4, 0, Alt}},
         &handled);
    EXPECT_EQ(handled, (std::vector<bool>{true, true, true, true, true, false}))
        << "Alt down, Alt up, F10, Alt+x's character and WM_CLOSE stay; Alt+F4 goes on to become WM_CLOSE";
}

}  // namespace
