// The small real-valued operations of the mirror lattice and the numeric rules they follow.
#pragma once

#include <cfloat>
#include <cstdint>

/// Intermediate results carry a 64-bit significand (the x87 extended format) and are rounded to a
/// double only where they are stored. The picture is defined by that rounding, so a build whose
/// long double is anything else would draw other pixels.
using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "the picture needs long double with a 64-bit significand (x86 extended)");

/// 1.0 for x > 0, -1.0 for x < 0, +0.0 for either zero.
double SignOf(double x);
/// The cell index of x: nearest integer to x - 0.5, ties to even, so a whole number n gives n when
/// n is even and n - 1 when n is odd (both room walls 0 and 1 fall in cell 0).
double FloorOf(double x);
/// |b| reduced by whole periods a, by repeated exact subtraction; in [0, a). Needs a > 0 and finite b.
double AbsModulo(double b, double a);
/// An unfolded coordinate reflected back into [0, 1] at every whole number.
double FoldToRoom(double x);
/// Parity of a lattice index, negative ones included: even cells are translated copies of the room.
bool IsEvenIndex(std::int32_t n);

/// The one conversion of a real to an integer: nearest, ties to even, as a 64-bit integer; a value
/// beyond 64 bits traps here. It is the x87 integer store that libm's llrintl makes, without the two
/// calls around it, and the wait that delivers its trap at once. Inline because dots convert with it.
inline std::int64_t RoundToInteger(Extended x) {
    std::int64_t n;
    __asm__("fistpll %0" : "=m"(n) : "t"(x) : "st");
    __asm__ volatile("fwait" : : "m"(n));
    return n;
}
/// Low 32 and low 16 bits of a converted integer, as signed values, as a two's-complement
/// destination register would keep them.
inline std::int32_t Low32(std::int64_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n)); }
inline std::int16_t Low16(std::int64_t n) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(n)); }
