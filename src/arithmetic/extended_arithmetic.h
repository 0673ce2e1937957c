// The extended arithmetic the geometry computes with: the x87 unit where CMake chose it (native), its
// integer form everywhere else (portable). Both give the same bits and end a run the same way.
#pragma once

#include <cstdint>

#if defined(VARNOTEL_ARITHMETIC_NATIVE)

#include <cfloat>
#include <cmath>

/// Intermediate results carry a 64-bit significand (the x87 extended format) and are rounded to a
/// double only where they are stored. The picture is defined by that rounding.
using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "the native arithmetic needs long double with a 64-bit significand (x86 extended)");

inline Extended Sqrt(Extended x) { return std::sqrt(x); }
inline Extended Abs(Extended x) { return std::fabs(x); }

/// The one conversion of a real to an integer: nearest, ties to even, as a 64-bit integer; a value
/// beyond 64 bits traps here. It is the x87 integer store that libm's llrintl makes, without the two
/// calls around it, and the wait that delivers its trap at once. Inline because dots convert with it.
inline std::int64_t RoundToInteger(Extended x) {
    std::int64_t n;
    __asm__("fistpll %0" : "=m"(n) : "t"(x) : "st");
    __asm__ volatile("fwait" : : "m"(n));
    return n;
}

/// offset * unit + origin at the 64-bit significand, the two doubles taken straight from memory: left
/// to itself the compiler keeps the origin as a ten-byte extended value, whose loads cost more than
/// the arithmetic.
inline Extended OffsetAlong(double offset, const double& unit, const double& origin) {
    Extended v;
    __asm__("fmull %2\n\tfaddl %3" : "=t"(v) : "0"(static_cast<Extended>(offset)), "m"(unit), "m"(origin));
    return v;
}

/// 0.8 rounded to a 64-bit significand (CD CC CC CC CC CC CC CC FE 3F in memory).
inline constexpr Extended ExtendedEightTenths = 0.8L;

#elif defined(VARNOTEL_ARITHMETIC_PORTABLE)

#include "arithmetic/soft_extended.h"

/// The x87 extended format in integer arithmetic: Sqrt, Abs, the operators and the conversions are
/// SoftExtended's own, bit for bit those of the x87 unit.
using Extended = SoftExtended;

/// Nearest, ties to even, as a 64-bit integer; a value beyond 64 bits raises SIGFPE.
inline std::int64_t RoundToInteger(Extended x) { return RoundToInt64(x); }

/// offset * unit + origin, each operation rounded at the 64-bit significand.
inline Extended OffsetAlong(double offset, const double& unit, const double& origin) {
    return Extended(offset) * unit + origin;
}

/// 0.8 rounded to a 64-bit significand: sign and exponent 0x3FFE, significand 0xCCCCCCCCCCCCCCCD.
inline constexpr Extended ExtendedEightTenths = SoftExtended::FromBits(0x3FFE, 0xCCCCCCCCCCCCCCCD);

#else
#error "choose the extended arithmetic: VARNOTEL_ARITHMETIC_NATIVE or VARNOTEL_ARITHMETIC_PORTABLE (CMake sets one)"
#endif

/// Low 32 and low 16 bits of a converted integer, as signed values, as a two's-complement
/// destination register would keep them.
inline std::int32_t Low32(std::int64_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n)); }
inline std::int16_t Low16(std::int64_t n) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(n)); }
