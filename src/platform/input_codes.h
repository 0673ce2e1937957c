// The bytes every window backend reports: the parts of a button code and the codes of keys without a
// character, which the loop reads as the pair 0, code.
#pragma once

#include <cstdint>

/// Button code parts of a mouse sample; a sample holds the sum of what is held down.
inline constexpr std::uint16_t LeftButtonCode = 1;
inline constexpr std::uint16_t RightButtonCode = 2;
inline constexpr std::uint16_t MiddleButtonCode = 4;
inline constexpr std::uint16_t ShiftCode = 8;
inline constexpr std::uint16_t CtrlCode = 16;

/// Keys without a character, in the order of NoCharKeyCodes.
enum class NoCharKey {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete
};

/// The second byte of such a key plain and with Shift, Ctrl or Alt held.
struct NoCharCodes {
    std::uint8_t Plain, Shift, Ctrl, Alt;
};

/// The PC keyboard's extended codes, in which Alt+F4 is 107; none of them is 27. Indexed by NoCharKey.
inline constexpr NoCharCodes NoCharKeyCodes[] = {
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},  {63, 88, 98, 108},
    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {71, 71, 119, 151}, {72, 72, 141, 152}, {73, 73, 132, 153},
    {75, 75, 115, 155},   {77, 77, 116, 157},   {79, 79, 117, 159}, {80, 80, 145, 160}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},
};
static_assert(sizeof NoCharKeyCodes / sizeof NoCharKeyCodes[0] == static_cast<int>(NoCharKey::Delete) + 1);

/// The code of a key without a character under the modifiers held; Alt wins over Ctrl, Ctrl over Shift.
constexpr std::uint8_t NoCharCode(NoCharKey key, bool shift, bool ctrl, bool alt) {
    const NoCharCodes& codes = NoCharKeyCodes[static_cast<int>(key)];
    return alt ? codes.Alt : ctrl ? codes.Ctrl : shift ? codes.Shift : codes.Plain;
}

/// Alt with a letter gives the letter key's scan code, a to z.
inline constexpr std::uint8_t AltLetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
/// Alt with 1 to 9 gives 120 to 128, Alt with 0 gives 129.
inline constexpr std::uint8_t AltDigitOneCode = 120;
inline constexpr std::uint8_t AltDigitZeroCode = 129;
/// Shift+Tab has no character of its own.
inline constexpr std::uint8_t BackTabCode = 15;
