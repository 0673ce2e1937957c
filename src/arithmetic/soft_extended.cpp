// The x87 extended format computed with integers: each operation forms its exact result, or enough of it
// to round correctly, in 128 bits and rounds it once.
#include "arithmetic/soft_extended.h"

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// __extension__: GCC and Clang have 128-bit integers on every target this builds for; -Wpedantic does not know.
__extension__ typedef unsigned __int128 Wide;

/// The exponent field's bias and its all-ones value (infinities and NaNs).
constexpr std::int32_t ExponentBias = 16383;
constexpr std::int32_t ExponentAllOnes = 0x7FFF;
constexpr std::uint16_t SignBit = 0x8000;
constexpr std::uint64_t LeadingBit = std::uint64_t{1} << 63;
/// The default NaN the x87 unit gives for a masked invalid operation ("real indefinite").
constexpr std::uint64_t IndefiniteSignificand = 0xC000000000000000;
/// The integer the x87 unit stores for a masked invalid conversion ("integer indefinite").
constexpr std::int64_t IntegerIndefinite = INT64_MIN;

/// Double fields.
constexpr std::int32_t DoubleBias = 1023;
constexpr std::int32_t DoubleFractionBits = 52;
constexpr std::uint64_t DoubleFractionMask = (std::uint64_t{1} << DoubleFractionBits) - 1;
constexpr std::uint64_t DoubleExponentAllOnes = 0x7FF;

ArithmeticTrapHandler TrapHandler = nullptr;

/// Ends the run as the x87 build's trap does, or tells the test's handler and returns.
[[gnu::cold, gnu::noinline]] void Trap(ArithmeticTrap kind) {
    if (TrapHandler != nullptr) {
        TrapHandler(kind);
        return;
    }
    std::raise(SIGFPE);
    // A handler that returned, or an ignored signal, must not let the computation go on.
    std::signal(SIGFPE, SIG_DFL);
    std::raise(SIGFPE);
    std::abort();
}

SoftExtended Pack(bool negative, std::int32_t exponentField, std::uint64_t significand) {
    return SoftExtended::FromBits(static_cast<std::uint16_t>((negative ? SignBit : 0) | exponentField), significand);
}
SoftExtended Zero(bool negative) { return Pack(negative, 0, 0); }
SoftExtended Infinity(bool negative) { return Pack(negative, ExponentAllOnes, LeadingBit); }
SoftExtended InvalidResult() {
    Trap(ArithmeticTrap::InvalidOperation);
    return Pack(true, ExponentAllOnes, IndefiniteSignificand);
}

bool IsNegative(SoftExtended a) { return (a.SignExponent & SignBit) != 0; }
std::int32_t ExponentField(SoftExtended a) { return a.SignExponent & ExponentAllOnes; }
bool IsZero(SoftExtended a) { return ExponentField(a) == 0 && a.Significand == 0; }
bool IsSpecial(SoftExtended a) { return ExponentField(a) == ExponentAllOnes; }
bool IsNaN(SoftExtended a) { return IsSpecial(a) && a.Significand != LeadingBit; }
bool IsInfinity(SoftExtended a) { return IsSpecial(a) && a.Significand == LeadingBit; }

/// A finite non-zero value as significand * 2^(Exponent - bias - 63) with the significand's leading
/// bit set: denormals are normalised here, their exponent going below 1.
struct Unpacked {
    bool Negative;
    std::int32_t Exponent;
    std::uint64_t Significand;
};

Unpacked Unpack(SoftExtended a) {
    std::int32_t exponent = ExponentField(a);
    std::uint64_t significand = a.Significand;
    if (exponent == 0) {
        const int shift = std::countl_zero(significand);
        significand <<= shift;
        exponent = 1 - shift;
    }
    return {IsNegative(a), exponent, significand};
}

/// m shifted right by `shift` bits, any bit shifted out kept as a 1 in the lowest bit, so that a
/// later rounding still sees whether the value lay exactly on a boundary.
Wide ShiftRightJam(Wide m, std::int32_t shift) {
    if (shift <= 0) return m;
    if (shift >= 128) return m != 0 ? 1 : 0;
    return (m >> shift) | ((m << (128 - shift)) != 0 ? 1 : 0);
}

/// The value m * 2^(exponent - bias - 127), m's bit 127 set, rounded to 64 bits, nearest, ties to
/// even, denormalised below the smallest normal exponent; overflow traps.
SoftExtended RoundPack(bool negative, std::int32_t exponent, Wide m) {
    if (exponent < 1) {
        m = ShiftRightJam(m, 1 - exponent);
        exponent = 0;
    }
    std::uint64_t high = static_cast<std::uint64_t>(m >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(m);
    if (low > LeadingBit || (low == LeadingBit && (high & 1) != 0)) {
        ++high;
        if (high == 0) {
            high = LeadingBit;
            ++exponent;
        } else if (exponent == 0 && high == LeadingBit) {
            exponent = 1;  // a denormal rounded up to the smallest normal
        }
    }
    if (exponent >= ExponentAllOnes) {
        Trap(ArithmeticTrap::Overflow);
        return Infinity(negative);
    }
    return Pack(negative, exponent, high);
}

/// Sum of two finite values, `a` the larger in magnitude, neither zero.
SoftExtended AddMagnitudes(Unpacked a, Unpacked b, bool subtract) {
    // One spare bit above the significand takes a carry; 63 below keep what rounding needs.
    const Wide ma = static_cast<Wide>(a.Significand) << 63;
    // Up to 63 places apart the smaller one is shifted into the 127 bits whole; further apart it is
    // shifted out of them, and what falls off only counts as a 1 in the lowest bit.
    const std::int32_t apart = a.Exponent - b.Exponent;
    const Wide mb = apart <= 63 ? static_cast<Wide>(b.Significand) << (63 - apart)
                                : ShiftRightJam(static_cast<Wide>(b.Significand) << 63, apart);
    const Wide m = subtract ? ma - mb : ma + mb;
    // Exact cancellation gives +0 when rounding to nearest.
    if (m == 0) return Zero(false);
    const int high = std::countl_zero(static_cast<std::uint64_t>(m >> 64));
    const int shift = high < 64 ? high : 64 + std::countl_zero(static_cast<std::uint64_t>(m));
    return RoundPack(a.Negative, a.Exponent + 1 - shift, m << shift);
}

SoftExtended Add(SoftExtended a, SoftExtended b) {
    if (IsNaN(a) || IsNaN(b)) return InvalidResult();
    if (IsInfinity(a) || IsInfinity(b)) {
        if (IsInfinity(a) && IsInfinity(b) && IsNegative(a) != IsNegative(b)) return InvalidResult();
        return IsInfinity(a) ? a : b;
    }
    if (IsZero(a) || IsZero(b)) {
        if (!IsZero(b)) return b;
        if (!IsZero(a)) return a;
        return Zero(IsNegative(a) && IsNegative(b));
    }
    Unpacked ua = Unpack(a), ub = Unpack(b);
    if (ua.Exponent < ub.Exponent || (ua.Exponent == ub.Exponent && ua.Significand < ub.Significand)) {
        const Unpacked t = ua;
        ua = ub;
        ub = t;
    }
    return AddMagnitudes(ua, ub, ua.Negative != ub.Negative);
}

/// The root of a 128-bit integer, rounded down.
std::uint64_t IntegerSqrt(Wide n) {
    // A double root is within about 2^12 of the true one; one Newton step from there lands within 1.
    Wide r = static_cast<Wide>(std::sqrt(static_cast<double>(n)));
    if (r == 0) r = 1;
    r = (r + n / r) / 2;
    constexpr Wide Largest = ~std::uint64_t{0};
    if (r > Largest) r = Largest;
    while (r * r > n) --r;
    while (r < Largest && (r + 1) * (r + 1) <= n) ++r;
    return static_cast<std::uint64_t>(r);
}

}  // namespace

void SetArithmeticTrapHandler(ArithmeticTrapHandler handler) { TrapHandler = handler; }

SoftExtended SoftExtended::FromUnusualDouble(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const std::int32_t exponent = static_cast<std::int32_t>((bits >> DoubleFractionBits) & DoubleExponentAllOnes);
    const std::uint64_t fraction = bits & DoubleFractionMask;
    if (exponent == static_cast<std::int32_t>(DoubleExponentAllOnes)) {
        return fraction == 0 ? Infinity(negative) : InvalidResult();
    } else if (exponent == 0) {
        if (fraction == 0) {
            return Zero(negative);
        } else {
            // A double's denormal is a normal extended value.
            const int shift = std::countl_zero(fraction);
            return Pack(negative, 1 - DoubleBias + ExponentBias - (shift - 11), fraction << shift);
        }
    } else {
        return Pack(negative, exponent - DoubleBias + ExponentBias,
                    (fraction | (std::uint64_t{1} << DoubleFractionBits)) << 11);
    }
}

SoftExtended::SoftExtended(std::int64_t n) {
    if (n == 0) return;
    const bool negative = n < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const int shift = std::countl_zero(magnitude);
    *this = Pack(negative, ExponentBias + 63 - shift, magnitude << shift);
}

double SoftExtended::UnusualToDouble(SoftExtended x) {
    const bool negative = IsNegative(x);
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    double result;
    std::uint64_t bits;
    if (IsNaN(x)) {
        Trap(ArithmeticTrap::InvalidOperation);
        return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    }
    if (IsInfinity(x)) {
        bits = sign | (DoubleExponentAllOnes << DoubleFractionBits);
    } else if (IsZero(x)) {
        bits = sign;
    } else {
        const Unpacked u = Unpack(x);
        const std::int32_t exponent = u.Exponent - ExponentBias;
        // Bits of the significand dropped: 11 for a normal double, more in a double's denormal range.
        constexpr std::int32_t NormalDrop = 63 - DoubleFractionBits;
        constexpr std::int32_t SmallestNormal = 1 - DoubleBias;
        const std::int32_t drop = exponent >= SmallestNormal ? NormalDrop : NormalDrop + (SmallestNormal - exponent);
        std::uint64_t kept;
        bool up;
        if (drop >= 64) {
            kept = 0;
            up = drop == 64 && u.Significand > LeadingBit;  // exactly a half of the smallest denormal ties to 0
        } else {
            kept = u.Significand >> drop;
            const std::uint64_t rest = u.Significand & ((std::uint64_t{1} << drop) - 1);
            const std::uint64_t half = std::uint64_t{1} << (drop - 1);
            up = rest > half || (rest == half && (kept & 1) != 0);
        }
        kept += up ? 1 : 0;
        if (exponent >= SmallestNormal) {
            // kept holds the leading bit at bit 52, or at bit 53 when rounding carried out.
            std::int32_t biased = exponent + DoubleBias;
            if (kept >> (DoubleFractionBits + 1) != 0) {
                kept >>= 1;
                ++biased;
            }
            if (biased >= static_cast<std::int32_t>(DoubleExponentAllOnes)) {
                Trap(ArithmeticTrap::Overflow);
                bits = sign | (DoubleExponentAllOnes << DoubleFractionBits);
            } else {
                bits = sign | (static_cast<std::uint64_t>(biased) << DoubleFractionBits) | (kept & DoubleFractionMask);
            }
        } else {
            // A denormal double; one that rounds up to 2^-1022 carries into the exponent field by itself.
            bits = sign | kept;
        }
    }
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b); }
SoftExtended operator-(SoftExtended a, SoftExtended b) {
    if (IsNaN(b)) return InvalidResult();
    return Add(a, -b);
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
    if (IsNaN(a) || IsNaN(b)) return InvalidResult();
    const bool negative = IsNegative(a) != IsNegative(b);
    if (IsInfinity(a) || IsInfinity(b)) {
        if (IsZero(a) || IsZero(b)) return InvalidResult();
        return Infinity(negative);
    }
    if (IsZero(a) || IsZero(b)) return Zero(negative);
    const Unpacked ua = Unpack(a), ub = Unpack(b);
    Wide m = static_cast<Wide>(ua.Significand) * ub.Significand;
    std::int32_t exponent = ua.Exponent + ub.Exponent - ExponentBias + 1;
    if ((m >> 127) == 0) {
        m <<= 1;
        --exponent;
    }
    return RoundPack(negative, exponent, m);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    if (IsNaN(a) || IsNaN(b)) return InvalidResult();
    const bool negative = IsNegative(a) != IsNegative(b);
    if (IsInfinity(a)) {
        if (IsInfinity(b)) return InvalidResult();
        return Infinity(negative);
    }
    if (IsInfinity(b)) return Zero(negative);
    if (IsZero(b)) {
        if (IsZero(a)) return InvalidResult();
        Trap(ArithmeticTrap::DivisionByZero);
        return Infinity(negative);
    }
    if (IsZero(a)) return Zero(negative);
    const Unpacked ua = Unpack(a), ub = Unpack(b);
    const Wide n = static_cast<Wide>(ua.Significand) << 64;
    const Wide q = n / ub.Significand;
    const std::uint64_t r = static_cast<std::uint64_t>(n - q * ub.Significand);
    Wide m;
    std::int32_t exponent = ua.Exponent - ub.Exponent + ExponentBias;
    if ((q >> 64) != 0) {
        // 65 quotient bits: the lowest is the rounding bit and the remainder only says inexact.
        m = (q << 63) | (r != 0 ? 1 : 0);
    } else {
        // 64 quotient bits: the remainder against half the divisor gives the rounding bit and the rest.
        const std::uint64_t above = ub.Significand - r;  // r compared with divisor - r is 2r against the divisor
        const std::uint64_t fraction = r > above ? 0xC000000000000000 : r == above ? LeadingBit : r != 0 ? 1 : 0;
        m = (q << 64) | fraction;
        --exponent;
    }
    return RoundPack(negative, exponent, m);
}

SoftExtended Sqrt(SoftExtended a) {
    if (IsNaN(a)) return InvalidResult();
    if (IsZero(a)) return a;
    if (IsNegative(a)) return InvalidResult();
    if (IsInfinity(a)) return a;
    const Unpacked u = Unpack(a);
    // value = s * 2^(e - 63); root of n * 2^(2t) with n in [2^126, 2^128).
    const std::int32_t e = u.Exponent - ExponentBias;
    const bool odd = (e & 1) != 0;
    const Wide n = static_cast<Wide>(u.Significand) << (odd ? 64 : 63);
    const std::int32_t half = (e - (odd ? 127 : 126)) / 2;
    const std::uint64_t root = IntegerSqrt(n);
    const Wide rest = n - static_cast<Wide>(root) * root;
    // The root of an integer is never halfway between two integers: no tie is possible.
    const std::uint64_t fraction = rest > root ? 0xC000000000000000 : rest != 0 ? 1 : 0;
    return RoundPack(false, half + 63 + ExponentBias, (static_cast<Wide>(root) << 64) | fraction);
}

std::int64_t RoundToInt64(SoftExtended a) {
    if (IsSpecial(a)) {
        Trap(ArithmeticTrap::InvalidOperation);
        return IntegerIndefinite;
    }
    if (IsZero(a)) return 0;
    const Unpacked u = Unpack(a);
    const std::int32_t e = u.Exponent - ExponentBias;
    if (e >= 63) {
        if (e == 63 && u.Negative && u.Significand == LeadingBit) return INT64_MIN;
        Trap(ArithmeticTrap::InvalidOperation);
        return IntegerIndefinite;
    }
    if (e < -1) return 0;               // under a half
    const std::int32_t shift = 63 - e;  // 1 to 64
    const std::uint64_t whole = shift == 64 ? 0 : u.Significand >> shift;
    const std::uint64_t rest = shift == 64 ? u.Significand : u.Significand << (64 - shift);
    const std::uint64_t magnitude = whole + ((rest > LeadingBit || (rest == LeadingBit && (whole & 1) != 0)) ? 1 : 0);
    if (magnitude == LeadingBit) {
        if (u.Negative) return INT64_MIN;
        Trap(ArithmeticTrap::InvalidOperation);
        return IntegerIndefinite;
    }
    const std::int64_t n = static_cast<std::int64_t>(magnitude);
    return u.Negative ? -n : n;
}

int Compare(SoftExtended a, SoftExtended b) {
    if (IsNaN(a) || IsNaN(b)) {
        Trap(ArithmeticTrap::InvalidOperation);
        return 2;  // unordered: equal to nothing, below and above nothing
    }
    if (IsZero(a) && IsZero(b)) return 0;
    // A canonical encoding orders by exponent field, then significand, within one sign.
    const Wide ka = (static_cast<Wide>(ExponentField(a)) << 64) | a.Significand;
    const Wide kb = (static_cast<Wide>(ExponentField(b)) << 64) | b.Significand;
    const bool na = IsNegative(a), nb = IsNegative(b);
    if (na != nb) return na ? -1 : 1;
    if (ka == kb) return 0;
    return (ka < kb) != na ? -1 : 1;
}
