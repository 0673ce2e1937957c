// The x87 extended format (64-bit significand, 15-bit exponent) computed with integers, for processors without it.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>

/// A real in the x87 extended format, bit for bit: SignExponent is the sign bit and the 15-bit biased
/// exponent, Significand the 64-bit significand with its leading bit explicit (clear only for zero
/// and the denormals, whose exponent field is 0). Every operation rounds once to nearest, ties to
/// even, at the 64-bit significand, as the x87 unit does with precision control at 64 bits; results
/// below the smallest normal are denormalised as the unit does with underflow masked.
///
/// Where the x87 build traps (invalid operation, division by zero, overflow) this one does the same
/// itself, by raising SIGFPE: a processor without floating-point traps then still ends the run as the
/// x87 unit would. A NaN can only arise from an operation that has already trapped, so any NaN
/// operand counts as an invalid operation (for the x87 unit, only a signalling one does).
struct SoftExtended {
    std::uint64_t Significand = 0;
    std::uint16_t SignExponent = 0;

    constexpr SoftExtended() = default;
    /// Exact, a double's denormals included.
    explicit SoftExtended(double x) {
        // A normal double here; zeros, denormals, infinities and NaNs out of line.
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        const std::uint64_t field = (bits >> 52) & 0x7FF;
        if (field - 1 < 0x7FE) {
            Significand = (bits << 11) | (std::uint64_t{1} << 63);
            SignExponent = static_cast<std::uint16_t>(((bits >> 48) & 0x8000) | (field + (16383 - 1023)));
        } else {
            *this = FromUnusualDouble(x);
        }
    }
    /// Exact.
    explicit SoftExtended(std::int64_t n);
    template <std::signed_integral T>
    explicit SoftExtended(T n) : SoftExtended(static_cast<std::int64_t>(n)) {}
    /// The one rounding an x87 store to a double makes: to 53 bits, or to fewer for a result in a
    /// double's denormal range, straight from the 64-bit value. Beyond DBL_MAX it overflows.
    explicit operator double() const {
        // A normal value whose double is normal, however it rounds, here; the rest out of line.
        const std::uint32_t field = SignExponent & 0x7FFFu;
        if (field - (16383 - 1022) < 2045 && (Significand >> 63) != 0) {
            const std::uint64_t rest = Significand & 0x7FF;
            std::uint64_t kept = Significand >> 11;
            kept += (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0)) ? 1 : 0;
            // A carry out of the 53 bits moves into the exponent field by itself.
            const std::uint64_t bits = (static_cast<std::uint64_t>(SignExponent & 0x8000u) << 48) +
                                       (static_cast<std::uint64_t>(field - (16383 - 1023) - 1) << 52) + kept;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        return UnusualToDouble(*this);
    }

    static SoftExtended FromUnusualDouble(double x);
    static double UnusualToDouble(SoftExtended x);

    /// The value with the given fields, which must be a canonical encoding.
    static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand) {
        SoftExtended x;
        x.Significand = significand;
        x.SignExponent = signExponent;
        return x;
    }
};

SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
SoftExtended operator/(SoftExtended a, SoftExtended b);
/// Flips the sign, zeros and infinities included; exact and never traps.
inline SoftExtended operator-(SoftExtended a) {
    return SoftExtended::FromBits(static_cast<std::uint16_t>(a.SignExponent ^ 0x8000u), a.Significand);
}
/// Clears the sign; exact and never traps.
inline SoftExtended Abs(SoftExtended a) {
    return SoftExtended::FromBits(static_cast<std::uint16_t>(a.SignExponent & 0x7FFFu), a.Significand);
}
/// Square root, rounded once; -0 gives -0.
SoftExtended Sqrt(SoftExtended a);
/// Nearest integer, ties to even, as a 64-bit integer; a value whose rounded form needs more than
/// 64 bits is an invalid operation.
std::int64_t RoundToInt64(SoftExtended a);

/// -1, 0 or 1, or 2 for a NaN operand, which is an invalid operation; +0 and -0 are equal.
int Compare(SoftExtended a, SoftExtended b);
inline bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == 0; }
inline bool operator!=(SoftExtended a, SoftExtended b) { return Compare(a, b) != 0; }
inline bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) == -1; }
inline bool operator>(SoftExtended a, SoftExtended b) { return Compare(a, b) == 1; }
inline bool operator<=(SoftExtended a, SoftExtended b) {
    const int c = Compare(a, b);
    return c == -1 || c == 0;
}
inline bool operator>=(SoftExtended a, SoftExtended b) {
    const int c = Compare(a, b);
    return c == 0 || c == 1;
}

/// A double or an integer meets an extended value as the x87 unit meets it: converted exactly first.
template <typename T>
concept ExactlyExtended = std::same_as<T, double> || std::signed_integral<T>;
template <ExactlyExtended T>
SoftExtended operator+(SoftExtended a, T b) {
    return a + SoftExtended(b);
}
template <ExactlyExtended T>
SoftExtended operator+(T a, SoftExtended b) {
    return SoftExtended(a) + b;
}
template <ExactlyExtended T>
SoftExtended operator-(SoftExtended a, T b) {
    return a - SoftExtended(b);
}
template <ExactlyExtended T>
SoftExtended operator-(T a, SoftExtended b) {
    return SoftExtended(a) - b;
}
template <ExactlyExtended T>
SoftExtended operator*(SoftExtended a, T b) {
    return a * SoftExtended(b);
}
template <ExactlyExtended T>
SoftExtended operator*(T a, SoftExtended b) {
    return SoftExtended(a) * b;
}
template <ExactlyExtended T>
SoftExtended operator/(SoftExtended a, T b) {
    return a / SoftExtended(b);
}
template <ExactlyExtended T>
SoftExtended operator/(T a, SoftExtended b) {
    return SoftExtended(a) / b;
}

/// The exceptions the x87 build leaves unmasked.
enum class ArithmeticTrap : std::uint8_t { InvalidOperation, DivisionByZero, Overflow };
/// Called instead of raising SIGFPE when set (null restores SIGFPE). When it returns, the operation
/// gives what the x87 unit gives with the exception masked: the default NaN, an infinity, or the
/// integer 0x8000000000000000. For the tests that compare both forms on every operand, traps included.
using ArithmeticTrapHandler = void (*)(ArithmeticTrap);
void SetArithmeticTrapHandler(ArithmeticTrapHandler handler);
