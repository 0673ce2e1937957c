// One extended operation done three ways and its outcome in bits, with operands drawn where rounding goes wrong.
#include "extended_reference.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gmp.h>
#include <mpfr.h>

namespace {

constexpr std::int32_t Bias = 16383;
constexpr std::uint16_t SignBit = 0x8000;
constexpr std::uint64_t LeadingBit = std::uint64_t{1} << 63;
/// The exponent range of the x87 format as MPFR counts it (significand in [1/2, 1)): the smallest
/// denormal is 2^-16445, the largest finite value just under 2^16384.
constexpr mpfr_exp_t MpfrSmallestExponent = -16444;
constexpr mpfr_exp_t MpfrLargestExponent = 16384;
constexpr mpfr_prec_t ExtendedPrecision = 64;

std::uint8_t RecordedTraps = 0;
void RecordTrap(ArithmeticTrap kind) {
    RecordedTraps = static_cast<std::uint8_t>(RecordedTraps | (1u << static_cast<unsigned>(kind)));
}
constexpr std::uint8_t TrapBit(ArithmeticTrap kind) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
}

ExtendedOutcome OfExtended(SoftExtended x) { return {x.Significand, x.SignExponent, 0}; }
ExtendedOutcome OfDouble(double d) {
    ExtendedOutcome o;
    std::memcpy(&o.Low, &d, sizeof d);
    return o;
}
double DoubleOf(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

const char* OperationName(ExtendedOperation operation) {
    static const char* const names[ExtendedOperationCount] = {"Add",         "Subtract", "Multiply",  "Divide",
                                                              "Sqrt",        "ToDouble", "ToInteger", "FromDouble",
                                                              "FromInteger", "Compare"};
    return names[static_cast<int>(operation)];
}

bool SameOutcome(const ExtendedOutcome& a, const ExtendedOutcome& b) {
    if (a.Traps != b.Traps) return false;
    return a.Traps != 0 || (a.Low == b.Low && a.High == b.High);
}

ExtendedOutcome PortableOutcome(ExtendedOperation operation, SoftExtended a, SoftExtended b) {
    SetArithmeticTrapHandler(RecordTrap);
    RecordedTraps = 0;
    ExtendedOutcome o;
    switch (operation) {
        case ExtendedOperation::Add:
            o = OfExtended(a + b);
            break;
        case ExtendedOperation::Subtract:
            o = OfExtended(a - b);
            break;
        case ExtendedOperation::Multiply:
            o = OfExtended(a * b);
            break;
        case ExtendedOperation::Divide:
            o = OfExtended(a / b);
            break;
        case ExtendedOperation::Sqrt:
            o = OfExtended(Sqrt(a));
            break;
        case ExtendedOperation::ToDouble:
            o = OfDouble(static_cast<double>(a));
            break;
        case ExtendedOperation::ToInteger:
            o.Low = static_cast<std::uint64_t>(RoundToInt64(a));
            break;
        case ExtendedOperation::FromDouble:
            o = OfExtended(SoftExtended(DoubleOf(a.Significand)));
            break;
        case ExtendedOperation::FromInteger:
            o = OfExtended(SoftExtended(static_cast<std::int64_t>(a.Significand)));
            break;
        case ExtendedOperation::Compare:
            o.Low = static_cast<std::uint64_t>(Compare(a, b) + 1);
            break;
    }
    o.Traps = RecordedTraps;
    SetArithmeticTrapHandler(nullptr);
    return o;
}

#ifdef VARNOTEL_HAVE_X87
namespace {

long double NativeOf(SoftExtended x) {
    long double v = 0;
    std::memcpy(&v, &x.Significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &x.SignExponent, 2);
    return v;
}
ExtendedOutcome OfNative(long double v) {
    ExtendedOutcome o;
    std::memcpy(&o.Low, &v, 8);
    std::memcpy(&o.High, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
    return o;
}

/// The x87 status word's exception bits for invalid operation, division by zero and overflow.
constexpr std::uint16_t X87Invalid = 0x01, X87DivideByZero = 0x04, X87Overflow = 0x08;

std::uint8_t TrapsOf(std::uint16_t status) {
    std::uint8_t traps = 0;
    if (status & X87Invalid) traps |= TrapBit(ArithmeticTrap::InvalidOperation);
    if (status & X87DivideByZero) traps |= TrapBit(ArithmeticTrap::DivisionByZero);
    if (status & X87Overflow) traps |= TrapBit(ArithmeticTrap::Overflow);
    return traps;
}

/// The control word: every exception masked, 64-bit precision, round to nearest.
constexpr std::uint16_t MaskedExtendedControl = 0x037F;

}  // namespace

ExtendedOutcome NativeOutcome(ExtendedOperation operation, SoftExtended a, SoftExtended b) {
    // The operands come from and the results go to volatile memory, and the barriers keep the
    // arithmetic between the clearing and the reading of the status word.
    const std::uint16_t control = MaskedExtendedControl;
    __asm__ volatile("fldcw %0" : : "m"(control) : "memory");
    volatile long double va = NativeOf(a), vb = NativeOf(b);
    volatile double vd = DoubleOf(a.Significand);
    volatile std::int64_t vn = static_cast<std::int64_t>(a.Significand);
    ExtendedOutcome o;
    __asm__ volatile("fnclex" : : : "memory");
    switch (operation) {
        case ExtendedOperation::Add: {
            volatile long double r = va + vb;
            o = OfNative(r);
            break;
        }
        case ExtendedOperation::Subtract: {
            volatile long double r = va - vb;
            o = OfNative(r);
            break;
        }
        case ExtendedOperation::Multiply: {
            volatile long double r = va * vb;
            o = OfNative(r);
            break;
        }
        case ExtendedOperation::Divide: {
            volatile long double r = va / vb;
            o = OfNative(r);
            break;
        }
        case ExtendedOperation::Sqrt: {
            long double x = va;
            __asm__ volatile("fsqrt" : "+t"(x));
            volatile long double r = x;
            o = OfNative(r);
            break;
        }
        case ExtendedOperation::ToDouble: {
            volatile double r = static_cast<double>(va);
            o = OfDouble(r);
            break;
        }
        case ExtendedOperation::ToInteger: {
            std::int64_t n;
            __asm__ volatile("fistpll %0" : "=m"(n) : "t"(va) : "st");
            o.Low = static_cast<std::uint64_t>(n);
            break;
        }
        case ExtendedOperation::FromDouble: {
            volatile long double r = static_cast<long double>(vd);
            o = OfNative(r);
            break;
        }
        case ExtendedOperation::FromInteger: {
            volatile long double r = static_cast<long double>(vn);
            o = OfNative(r);
            break;
        }
        case ExtendedOperation::Compare: {
            const long double x = va, y = vb;
            o.Low = x < y ? 0 : x == y ? 1 : 2;
            break;
        }
    }
    std::uint16_t status;
    __asm__ volatile("fnstsw %0" : "=m"(status) : : "memory");
    o.Traps = TrapsOf(status);
    return o;
}
#endif

namespace {

/// An MPFR number holding an extended value exactly.
void SetMpfr(mpfr_t x, SoftExtended v) {
    const bool negative = (v.SignExponent & SignBit) != 0;
    const std::int32_t field = v.SignExponent & 0x7FFF;
    if (field == 0x7FFF) {
        mpfr_set_inf(x, negative ? -1 : 1);
        return;
    }
    mpfr_set_uj(x, v.Significand, MPFR_RNDN);
    mpfr_mul_2si(x, x, (field == 0 ? 1 : field) - Bias - 63, MPFR_RNDN);
    if (negative) mpfr_neg(x, x, MPFR_RNDN);
}

/// The extended value an MPFR number of 64 bits, already in the x87 range, holds.
SoftExtended ExtendedOfMpfr(const mpfr_t x) {
    const std::uint16_t sign = mpfr_signbit(x) ? SignBit : std::uint16_t{0};
    if (mpfr_inf_p(x)) return SoftExtended::FromBits(static_cast<std::uint16_t>(sign | 0x7FFF), LeadingBit);
    if (mpfr_nan_p(x)) return SoftExtended::FromBits(0xFFFF, 0xC000000000000000);
    if (mpfr_zero_p(x)) return SoftExtended::FromBits(sign, 0);
    mpz_t z;
    mpz_init(z);
    const mpfr_exp_t e = mpfr_get_z_2exp(z, x);
    mpz_abs(z, z);
    // Scale the integer significand to 64 bits: x = z * 2^e.
    const std::size_t bits = mpz_sizeinbase(z, 2);
    const long scale = 64 - static_cast<long>(bits);
    if (scale > 0) mpz_mul_2exp(z, z, static_cast<mp_bitcnt_t>(scale));
    std::uint64_t significand = mpz_get_ui(z);
    mpz_clear(z);
    std::int64_t exponent = static_cast<std::int64_t>(e) - scale + 63 + Bias;
    if (exponent <= 0) {
        significand >>= (1 - exponent);
        exponent = 0;
    }
    return SoftExtended::FromBits(static_cast<std::uint16_t>(sign | exponent), significand);
}

std::uint8_t MpfrTraps() {
    std::uint8_t traps = 0;
    if (mpfr_nanflag_p()) traps |= TrapBit(ArithmeticTrap::InvalidOperation);
    if (mpfr_divby0_p()) traps |= TrapBit(ArithmeticTrap::DivisionByZero);
    if (mpfr_overflow_p()) traps |= TrapBit(ArithmeticTrap::Overflow);
    return traps;
}

/// The operands and the result, reused: a fresh set per operation would cost more than the arithmetic.
struct MpfrRegisters {
    mpfr_t X, Y, R;
    MpfrRegisters() {
        mpfr_set_emin(MpfrSmallestExponent);
        mpfr_set_emax(MpfrLargestExponent);
        mpfr_inits2(ExtendedPrecision, X, Y, R, static_cast<mpfr_ptr>(nullptr));
    }
    ~MpfrRegisters() { mpfr_clears(X, Y, R, static_cast<mpfr_ptr>(nullptr)); }
};

}  // namespace

ExtendedOutcome MpfrOutcome(ExtendedOperation operation, SoftExtended a, SoftExtended b) {
    static MpfrRegisters registers;
    mpfr_ptr x = registers.X, y = registers.Y, r = registers.R;
    SetMpfr(x, a);
    SetMpfr(y, b);
    mpfr_clear_flags();
    ExtendedOutcome o;
    int ternary = 0;
    const auto rounded = [&](int t) { return OfExtended((mpfr_subnormalize(r, t, MPFR_RNDN), ExtendedOfMpfr(r))); };
    switch (operation) {
        case ExtendedOperation::Add:
            o = rounded(mpfr_add(r, x, y, MPFR_RNDN));
            break;
        case ExtendedOperation::Subtract:
            o = rounded(mpfr_sub(r, x, y, MPFR_RNDN));
            break;
        case ExtendedOperation::Multiply:
            o = rounded(mpfr_mul(r, x, y, MPFR_RNDN));
            break;
        case ExtendedOperation::Divide:
            o = rounded(mpfr_div(r, x, y, MPFR_RNDN));
            break;
        case ExtendedOperation::Sqrt:
            o = rounded(mpfr_sqrt(r, x, MPFR_RNDN));
            break;
        case ExtendedOperation::ToDouble: {
            const double d = mpfr_get_d(x, MPFR_RNDN);
            o = OfDouble(d);
            if (mpfr_number_p(x) && __builtin_isinf(d)) o.Traps = TrapBit(ArithmeticTrap::Overflow);
            mpfr_clear_flags();
            break;
        }
        case ExtendedOperation::ToInteger:
            ternary = mpfr_rint(r, x, MPFR_RNDN);
            (void)ternary;
            if (!mpfr_number_p(x) || !mpfr_fits_slong_p(r, MPFR_RNDN)) {
                mpfr_clear_flags();
                o.Traps = TrapBit(ArithmeticTrap::InvalidOperation);
            } else {
                mpfr_clear_flags();
                o.Low = static_cast<std::uint64_t>(static_cast<std::int64_t>(mpfr_get_si(r, MPFR_RNDN)));
            }
            break;
        case ExtendedOperation::FromDouble:
            o = rounded(mpfr_set_d(r, DoubleOf(a.Significand), MPFR_RNDN));
            break;
        case ExtendedOperation::FromInteger:
            o = rounded(mpfr_set_sj(r, static_cast<std::int64_t>(a.Significand), MPFR_RNDN));
            break;
        case ExtendedOperation::Compare: {
            const int c = mpfr_cmp(x, y);
            o.Low = c < 0 ? 0 : c == 0 ? 1 : 2;
            mpfr_clear_flags();
            break;
        }
    }
    o.Traps = static_cast<std::uint8_t>(o.Traps | MpfrTraps());
    return o;
}

namespace {

std::uint64_t Bits(std::mt19937_64& random, int count) {
    return count <= 0 ? 0 : count >= 64 ? random() : random() >> (64 - count);
}

SoftExtended Make(bool negative, std::int32_t field, std::uint64_t significand) {
    return CanonicalFromBits(static_cast<std::uint16_t>((negative ? SignBit : 0) | (field & 0x7FFF)), significand);
}

/// Exponent fields a value may take in a region, around the unit or at the ends of the range.
std::int32_t FieldNear(std::mt19937_64& random, std::int32_t centre, std::int32_t spread) {
    const std::int32_t f =
        centre + static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
    return f < 0 ? 0 : f > 0x7FFE ? 0x7FFE : f;
}

/// A significand of the given number of leading bits: the rest are zero, so that sums, products and
/// quotients of two of them are often exact or fall exactly on a half.
std::uint64_t ShortSignificand(std::mt19937_64& random, int bits) {
    return LeadingBit | (Bits(random, bits - 1) << (64 - bits));
}

/// A value from one of the regions where faults hide, chosen at random.
SoftExtended DrawOne(std::mt19937_64& random) {
    const bool negative = (random() & 1) != 0;
    switch (random() % 12) {
        case 0:  // any bits at all, infinities and denormals included
            return Make(negative, static_cast<std::int32_t>(random() % 0x8000), random());
        case 1:  // around the unit, full significand
            return Make(negative, FieldNear(random, Bias, 70), random());
        case 2:  // short significands
            return Make(negative, FieldNear(random, Bias, 40),
                        ShortSignificand(random, 1 + static_cast<int>(random() % 40)));
        case 3: {  // a double, as every stored value is
            const std::uint64_t bits = random();
            double d = DoubleOf(bits);
            if (d != d) d = 0.5;
            return SoftExtended(d);
        }
        case 4:  // just below or at a power of two
            return Make(negative, FieldNear(random, Bias, 64),
                        random() % 2 ? ~Bits(random, static_cast<int>(random() % 12))
                                     : LeadingBit | Bits(random, static_cast<int>(random() % 8)));
        case 5:  // the largest magnitudes
            return Make(negative, FieldNear(random, 0x7FFE - 40, 40),
                        random() % 2 ? ~std::uint64_t{0} - Bits(random, 4) : random());
        case 6: {  // the smallest: denormals and the smallest normals
            const int bits = static_cast<int>(random() % 64);
            return Make(negative, FieldNear(random, 20, 20),
                        random() % 3 == 0 ? Bits(random, bits)
                        : random() % 2    ? ~Bits(random, bits)
                                          : random());
        }
        case 7:  // a double's ends: overflow, and denormals on a store with their ties
            switch (random() % 3) {
                case 0:
                    return Make(negative, FieldNear(random, Bias + 1024, 2),
                                random() % 2 ? random() : ~Bits(random, 12));
                case 1:
                    return Make(negative, FieldNear(random, Bias - 1022 - 26, 28),
                                random() % 2 ? random() : ~Bits(random, 12));
                default:
                    return Make(negative, FieldNear(random, Bias - 1022 - 27, 27),
                                ShortSignificand(random, 1 + static_cast<int>(random() % 12)));
            }
        case 8: {  // a pointer anywhere in 16 bits over the largest pixel, and a room coordinate times it
            const std::int64_t pixel = static_cast<std::int64_t>(random() % 65536) - (random() % 4 == 0 ? 32768 : 0);
            const std::int64_t largest = random() % 2 ? 799 : 599;
            const SoftExtended room = SoftExtended(pixel) / SoftExtended(largest);
            return random() % 2 ? room : SoftExtended(static_cast<double>(room)) * SoftExtended(largest);
        }
        case 9:  // a whole number or a half, for the conversion to an integer
            return Make(negative, FieldNear(random, Bias + 32, 34),
                        ShortSignificand(random, 1 + static_cast<int>(random() % 64)));
        case 10:  // a double's tie: the 11 bits a store drops are exactly a half
            return Make(negative, FieldNear(random, Bias, 60), (random() & ~std::uint64_t{0x7FF}) | 0x400 | LeadingBit);
        default:  // zeros and tiny integers
            return random() % 2 ? Make(negative, 0, 0) : SoftExtended(static_cast<std::int64_t>(random() % 17) - 8);
    }
}

/// A second operand made from the first so that the operation lands where rounding is hard.
SoftExtended DrawPartner(std::mt19937_64& random, ExtendedOperation operation, SoftExtended a) {
    const std::int32_t field = a.SignExponent & 0x7FFF;
    const bool negative = (random() & 1) != 0;
    switch (random() % 6) {
        case 0:  // the same value or its negation: exact cancellation, equality
            return random() % 2 ? a : -a;
        case 1:  // a few units in the last place away: near cancellation
            return Make((a.SignExponent & SignBit) != 0, field, a.Significand + Bits(random, 3) - 4);
        case 2:  // 64 bits below: a sum ties at the 64th bit or crosses a power of two
            return Make(negative, field - 64 - static_cast<std::int32_t>(random() % 3),
                        random() % 2 ? LeadingBit : ShortSignificand(random, 2));
        case 3:  // the same exponent, any significand
            return Make(negative, field + static_cast<std::int32_t>(random() % 3) - 1, random());
        case 4:  // for a product or a quotient near the ends of the range
            if (operation == ExtendedOperation::Multiply || operation == ExtendedOperation::Divide) {
                const std::int32_t target = random() % 2 ? 0x7FFE : 1 - static_cast<std::int32_t>(random() % 64);
                const std::int32_t f =
                    operation == ExtendedOperation::Multiply ? target - field + Bias : field - target + Bias;
                // A power of two or all ones times the other lands exactly on a half below the smallest normal.
                const std::uint64_t choice = random() % 3;
                return Make(negative, f + static_cast<std::int32_t>(random() % 3) - 1,
                            choice == 0   ? LeadingBit
                            : choice == 1 ? ~Bits(random, 3)
                                          : random());
            }
            return DrawOne(random);
        default:
            return DrawOne(random);
    }
}

}  // namespace

SoftExtended CanonicalFromBits(std::uint16_t signExponent, std::uint64_t significand) {
    const std::int32_t field = signExponent & 0x7FFF;
    if (field == 0x7FFF)
        significand = LeadingBit;  // an infinity, never a NaN
    else if (field == 0)
        significand &= ~LeadingBit;
    else
        significand |= LeadingBit;
    return SoftExtended::FromBits(signExponent, significand);
}

void DrawOperands(ExtendedOperation operation, std::mt19937_64& random, SoftExtended& a, SoftExtended& b) {
    // Making an operand may overflow (a product near the top, a store beyond a double); it then
    // takes the masked result, an infinity, which is as good an operand as any.
    SetArithmeticTrapHandler([](ArithmeticTrap) {});
    a = DrawOne(random);
    b = random() % 3 == 0 ? DrawOne(random) : DrawPartner(random, operation, a);
    if (operation == ExtendedOperation::Sqrt && random() % 4 == 0) {
        // A perfect square, or one ulp beside one.
        const SoftExtended root = Make(false, FieldNear(random, Bias, 30), ShortSignificand(random, 32));
        a = root * root;
        a.Significand += random() % 3 - 1;
        a = CanonicalFromBits(a.SignExponent, a.Significand);
    }
    if (operation == ExtendedOperation::FromDouble) {
        a.Significand = random() % 2 ? random() : [&] {
            double d = static_cast<double>(DrawOne(random));
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return bits;
        }();
        // Never a NaN: the exponent field all ones keeps only a zero fraction.
        if (((a.Significand >> 52) & 0x7FF) == 0x7FF) a.Significand &= ~((std::uint64_t{1} << 52) - 1);
    }
    if (((a.SignExponent & 0x7FFF) == 0x7FFF && a.Significand != LeadingBit) ||
        ((b.SignExponent & 0x7FFF) == 0x7FFF && b.Significand != LeadingBit)) {
        a = SoftExtended(1.0);  // an invalid operation above left a NaN
        b = SoftExtended(3.0);
    }
    SetArithmeticTrapHandler(nullptr);
    if (operation == ExtendedOperation::FromInteger) {
        const int bits = static_cast<int>(random() % 65);
        a.Significand = Bits(random, bits) | (random() % 2 ? std::uint64_t{1} << 63 : 0);
    }
}

std::string DescribeDifference(ExtendedOperation operation, SoftExtended a, SoftExtended b,
                               const ExtendedOutcome& expected, const ExtendedOutcome& actual) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s %04x:%016llx %04x:%016llx: expected %04x:%016llx (traps %u), got %04x:%016llx (traps %u)",
                  OperationName(operation), a.SignExponent, static_cast<unsigned long long>(a.Significand),
                  b.SignExponent, static_cast<unsigned long long>(b.Significand), expected.High,
                  static_cast<unsigned long long>(expected.Low), expected.Traps, actual.High,
                  static_cast<unsigned long long>(actual.Low), actual.Traps);
    return text;
}
