// One extended operation done three ways (the integer form, the x87 unit, MPFR at 64 bits) and its
// outcome in bits, with operands drawn where rounding and range go wrong.
#pragma once

#include "arithmetic/soft_extended.h"

#include <cstdint>
#include <random>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#define VARNOTEL_HAVE_X87 1
#endif

enum class ExtendedOperation : std::uint8_t {
    Add,
    Subtract,
    Multiply,
    Divide,
    Sqrt,
    ToDouble,     ///< the store's one rounding; a's value
    ToInteger,    ///< nearest, ties to even; a's value
    FromDouble,   ///< a.Significand's bits as a double
    FromInteger,  ///< a.Significand's bits as a signed 64-bit integer
    Compare,
};
inline constexpr int ExtendedOperationCount = 10;
const char* OperationName(ExtendedOperation operation);

/// What an operation gave: the bits of an extended result (High the sign and exponent), of a double
/// or of an integer in Low, or for a comparison 0, 1 or 2 for below, equal or above; and the traps it
/// raised, one bit per ArithmeticTrap. The value of an operation that trapped is not compared.
struct ExtendedOutcome {
    std::uint64_t Low = 0;
    std::uint16_t High = 0;
    std::uint8_t Traps = 0;
};
bool SameOutcome(const ExtendedOutcome& a, const ExtendedOutcome& b);

/// The operation by SoftExtended, traps recorded rather than raised.
ExtendedOutcome PortableOutcome(ExtendedOperation operation, SoftExtended a, SoftExtended b);
#ifdef VARNOTEL_HAVE_X87
/// The operation by the x87 unit, 64-bit precision, traps masked and read from its status word.
ExtendedOutcome NativeOutcome(ExtendedOperation operation, SoftExtended a, SoftExtended b);
#endif
/// The operation by MPFR at a 64-bit significand with the x87 exponent range and its denormals.
ExtendedOutcome MpfrOutcome(ExtendedOperation operation, SoftExtended a, SoftExtended b);

/// Two operands for `operation`, drawn from regions chosen at random: ties at the 64th bit and at a
/// double's 53rd, sums across a power of two, near and exact cancellation, short significands whose
/// products and quotients end on a half, the largest and smallest magnitudes, a double's denormal
/// and overflow edges, pixel and room coordinates of a pointer anywhere in 16 bits, and plain random
/// bits. Never a NaN: the integer form treats every NaN operand as invalid where the x87 unit
/// traps only on signalling ones, and none can reach an operation in a run that traps.
void DrawOperands(ExtendedOperation operation, std::mt19937_64& random, SoftExtended& a, SoftExtended& b);
/// A canonical, non-NaN extended value from any 80 bits (for the fuzzer).
SoftExtended CanonicalFromBits(std::uint16_t signExponent, std::uint64_t significand);

/// "Multiply 0x3fff:8000000000000001 0x...: expected ... (traps 0), got ... (traps 1)".
std::string DescribeDifference(ExtendedOperation operation, SoftExtended a, SoftExtended b,
                               const ExtendedOutcome& expected, const ExtendedOutcome& actual);
