// The integer form of the extended arithmetic, checked bit for bit: hand-worked cases, operands drawn
// where rounding goes wrong set against the x87 unit and against MPFR, and every trap.
#include "extended_reference.h"
#include "arithmetic/soft_extended.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <random>

namespace {

// The two fields of an 80-bit x87 value in reading order: sign and exponent first, then the
// significand. {0x4000, 0xa000000000000000} is 1.25 times 2^(0x4000 - 0x3fff), which is 2.5.
// ExtendedOutcome holds its fields the other way round, so the two can't be copied across by
// position.
struct Bits {
    // The sign is the top bit and the exponent the other 15, biased by 0x3fff: 0xbffe is 0x3ffe
    // with the sign set, so with a significand of 0x8000000000000000 it is -0.5.
    std::uint16_t High;
    // The top bit is the explicit integer bit, set in normal values and clear in denormals.
    std::uint64_t Low;
};
// One row of the table, filled by position, so the order of the members is the order of the
// braces. In the first row the exponents differ by 0x3fff - 0x3fbf = 64, so B is 2^-64, half the
// last place of 1, and the sum is a tie.
struct Case {
    ExtendedOperation Operation;
    // An operation with one operand leaves B as zeros, but B is still handed to each form. For 1 /
    // 3 the expected exponent 0x3ffd means 2^-2 and the significand is about 1.3333, which
    // together give 0.3333.
    Bits A, B, Expected;
    const char* Name;
};

// Worked with exact rationals, outside either form: the operands and results as x87 fields (sign and
// exponent, significand), a double's or an integer's bits in the low word, a comparison as 0, 1, 2
// for below, equal, above.
const Case HandWorked[] = {
    {ExtendedOperation::Add,
     {0x3fff, 0x8000000000000000},
     {0x3fbf, 0x8000000000000000},
     {0x3fff, 0x8000000000000000},
     "a tie at the 64th bit goes down to the even 1"},
    {ExtendedOperation::Add,
     {0x3fff, 0x8000000000000001},
     {0x3fbf, 0x8000000000000000},
     {0x3fff, 0x8000000000000002},
     "a tie at the 64th bit goes up to the even neighbour"},
    {ExtendedOperation::Add,
     {0x3fff, 0xffffffffffffffff},
     {0x3fbf, 0x8000000000000000},
     {0x4000, 0x8000000000000000},
     "a tie rounds up across a power of two"},
    {ExtendedOperation::Add,
     {0x3fff, 0xffffffffffffffff},
     {0x3fbe, 0x8000000000000000},
     {0x3fff, 0xffffffffffffffff},
     "under a half stays below the power of two"},
    {ExtendedOperation::Add,
     {0x3fff, 0x8000000000000000},
     {0xbfbe, 0x8000000000000000},
     {0x3fff, 0x8000000000000000},
     "1 - 2^-65 needs 65 bits and ties up to 1"},
    {ExtendedOperation::Add,
     {0x4005, 0xdad08f996dd61deb},
     {0xc005, 0xdad08f996dd61deb},
     {0x0000, 0x0000000000000000},
     "exact cancellation gives +0"},
    {ExtendedOperation::Add,
     {0x3fff, 0x8000000000800000},
     {0xbfff, 0x8000000000000000},
     {0x3fd7, 0x8000000000000000},
     "cancellation to a small exact difference"},
    {ExtendedOperation::Multiply,
     {0x3fff, 0x8000000080000000},
     {0x3fff, 0x8000000080000000},
     {0x3fff, 0x8000000100000000},
     "the square ends exactly on a half at the 64th bit"},
    {ExtendedOperation::Multiply,
     {0x3fff, 0x8000000080000001},
     {0x3fff, 0x8000000080000000},
     {0x3fff, 0x8000000100000002},
     "just above the half"},
    {ExtendedOperation::Multiply,
     {0x0001, 0x8000000000000000},
     {0x3ffe, 0x8000000000000000},
     {0x0000, 0x4000000000000000},
     "the smallest normal halved is a denormal"},
    {ExtendedOperation::Multiply,
     {0x0000, 0x0000000000000001},
     {0x3ffe, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     "half the smallest denormal ties to zero"},
    {ExtendedOperation::Multiply,
     {0x0000, 0x0000000000000003},
     {0x3ffe, 0x8000000000000000},
     {0x0000, 0x0000000000000002},
     "one and a half smallest denormals tie to two"},
    {ExtendedOperation::Multiply,
     {0x0001, 0xffffffffffffffff},
     {0x3ffe, 0x8000000000000000},
     {0x0001, 0x8000000000000000},
     "a denormal that rounds up to the smallest normal"},
    {ExtendedOperation::Multiply,
     {0x7ffe, 0xffffffffffffffff},
     {0x3fff, 0x8000000000000000},
     {0x7ffe, 0xffffffffffffffff},
     "the largest finite value"},
    {ExtendedOperation::Multiply,
     {0x4005, 0xdad08f996dd61deb},
     {0x4008, 0x95c0000000000000},
     {0x400e, 0xffff000000000000},
     "a far-off pointer's room coordinate back to pixels"},
    {ExtendedOperation::Divide,
     {0x4001, 0x8000000000000000},
     {0x4001, 0xa000000000000000},
     {0x3ffe, 0xcccccccccccccccd},
     "0.8 at the 64-bit significand, the phase step"},
    {ExtendedOperation::Divide,
     {0x3fff, 0x8000000000000000},
     {0x4000, 0xc000000000000000},
     {0x3ffd, 0xaaaaaaaaaaaaaaab},
     "a third rounds up"},
    {ExtendedOperation::Divide,
     {0x400e, 0xffff000000000000},
     {0x4008, 0x95c0000000000000},
     {0x4005, 0xdad08f996dd61deb},
     "a pointer at 65535 in room units"},
    {ExtendedOperation::Divide,
     {0x400e, 0xffff000000000000},
     {0x4008, 0xc7c0000000000000},
     {0x4005, 0xa40ae4c415c9882c},
     "a pointer at 65535 in room units, x"},
    {ExtendedOperation::Divide,
     {0x4007, 0x8000000000000000},
     {0x3feb, 0x8000000000000000},
     {0x401b, 0x8000000000000000},
     "a weight of a far image"},
    {ExtendedOperation::Sqrt,
     {0x4000, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0x3fff, 0xb504f333f9de6484},
     "the root of two"},
    {ExtendedOperation::Sqrt,
     {0x401f, 0x8001bcc900000000},
     {0x0000, 0x0000000000000000},
     {0x400f, 0x8000de63beceda34},
     "the length of a far-off segment"},
    {ExtendedOperation::Sqrt,
     {0x0000, 0x0000000000000001},
     {0x0000, 0x0000000000000000},
     {0x1fe0, 0xb504f333f9de6484},
     "the root of the smallest denormal"},
    {ExtendedOperation::Sqrt,
     {0x7ffe, 0xffffffffffffffff},
     {0x0000, 0x0000000000000000},
     {0x5ffe, 0xffffffffffffffff},
     "the root of the largest finite value"},
    {ExtendedOperation::ToDouble,
     {0x3fff, 0x8000000000000400},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x3ff0000000000000},
     "a double's tie goes to the even 1"},
    {ExtendedOperation::ToDouble,
     {0x3fff, 0x8000000000000c00},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x3ff0000000000002},
     "a double's tie goes up to the even neighbour"},
    {ExtendedOperation::ToDouble,
     {0x3fff, 0x8000000000000401},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x3ff0000000000001},
     "just above a double's half rounds up"},
    {ExtendedOperation::ToDouble,
     {0x43fe, 0xfffffffffffffbff},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x7fefffffffffffff},
     "just under the overflow threshold is DBL_MAX"},
    {ExtendedOperation::ToDouble,
     {0x3bcc, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000000},
     "half the smallest denormal double ties to zero"},
    {ExtendedOperation::ToDouble,
     {0x3bcc, 0x8000004000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000001},
     "just above it rounds to the smallest denormal"},
    {ExtendedOperation::ToDouble,
     {0x3bcd, 0xc000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000002},
     "one and a half smallest denormals tie to two"},
    {ExtendedOperation::ToDouble,
     {0x3c00, 0xfffffffffffffc00},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0010000000000000},
     "just below the smallest normal double rounds up to it"},
    {ExtendedOperation::ToDouble,
     {0x4005, 0xdad08f996dd61deb},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x405b5a11f32dbac4},
     "a far-off pointer's room coordinate"},
    {ExtendedOperation::ToInteger,
     {0x3ffe, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000000},
     "0.5"},
    {ExtendedOperation::ToInteger,
     {0x3fff, 0xc000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000002},
     "1.5"},
    {ExtendedOperation::ToInteger,
     {0x4000, 0xa000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000002},
     "2.5"},
    {ExtendedOperation::ToInteger,
     {0xbffe, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000000},
     "-0.5"},
    {ExtendedOperation::ToInteger,
     {0xbfff, 0xc000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0xfffffffffffffffe},
     "-1.5"},
    {ExtendedOperation::ToInteger,
     {0xc000, 0xa000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0xfffffffffffffffe},
     "-2.5"},
    {ExtendedOperation::ToInteger,
     {0x4000, 0xe000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000004},
     "3.5"},
    {ExtendedOperation::ToInteger,
     {0x403d, 0xfffffffffffffffe},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x7fffffffffffffff},
     "2^63 - 1"},
    {ExtendedOperation::ToInteger,
     {0xc03e, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x8000000000000000},
     "-2^63"},
    {ExtendedOperation::ToInteger,
     {0x3ffe, 0x8000000000000001},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000001},
     "just above a half"},
    {ExtendedOperation::ToInteger,
     {0x403d, 0x8000000000000001},
     {0x0000, 0x0000000000000000},
     {0x0000, 0x4000000000000000},
     "2^62 + 0.5"},
    {ExtendedOperation::Add, {0x8000, 0}, {0x8000, 0}, {0x8000, 0}, "-0 + -0 is -0"},
    {ExtendedOperation::Add, {0x0000, 0}, {0x8000, 0}, {0x0000, 0}, "+0 + -0 is +0"},
    {ExtendedOperation::Subtract, {0x8000, 0}, {0x0000, 0}, {0x8000, 0}, "-0 - +0 is -0"},
    {ExtendedOperation::Subtract,
     {0xbfff, 0x8000000000000000},
     {0xbfff, 0x8000000000000000},
     {0x0000, 0},
     "-1 - -1 is +0"},
    {ExtendedOperation::Multiply, {0x0000, 0}, {0xc001, 0xa000000000000000}, {0x8000, 0}, "0 times -5 is -0"},
    {ExtendedOperation::Divide, {0x8000, 0}, {0x3fff, 0x8000000000000000}, {0x8000, 0}, "-0 / 1 is -0"},
    {ExtendedOperation::Sqrt, {0x8000, 0}, {0, 0}, {0x8000, 0}, "the root of -0 is -0"},
    {ExtendedOperation::ToDouble, {0x8000, 0}, {0, 0}, {0, 0x8000000000000000}, "-0 stores as -0.0"},
    {ExtendedOperation::ToInteger, {0x8000, 0}, {0, 0}, {0, 0}, "-0 converts to 0"},
    {ExtendedOperation::FromDouble, {0, 0x8000000000000000}, {0, 0}, {0x8000, 0}, "-0.0 loads as -0"},
    {ExtendedOperation::FromDouble,
     {0, 0x0000000000000001},
     {0, 0},
     {0x3bcd, 0x8000000000000000},
     "the smallest denormal double is a normal extended value"},
    {ExtendedOperation::FromDouble,
     {0, 0x3fe999999999999a},
     {0, 0},
     {0x3ffe, 0xccccccccccccd000},
     "the double nearest 0.8 is not the phase step"},
    {ExtendedOperation::FromInteger, {0, 0x8000000000000000}, {0, 0}, {0xc03e, 0x8000000000000000}, "-2^63"},
    {ExtendedOperation::FromInteger,
     {0, 0x7fffffffffffffff},
     {0, 0},
     {0x403d, 0xfffffffffffffffe},
     "2^63 - 1, all 63 bits kept"},
    {ExtendedOperation::FromInteger,
     {0, 0xffffffffffff8000},
     {0, 0},
     {0xc00e, 0x8000000000000000},
     "-32768, the far pointer's least"},
    {ExtendedOperation::Compare, {0x0000, 0}, {0x8000, 0}, {0, 1}, "+0 equals -0"},
    {ExtendedOperation::Compare,
     {0x0000, 0x7fffffffffffffff},
     {0x0001, 0x8000000000000000},
     {0, 0},
     "the largest denormal is below the smallest normal"},
    {ExtendedOperation::Compare,
     {0xffff, 0x8000000000000000},
     {0xfffe, 0xffffffffffffffff},
     {0, 0},
     "-infinity is below the most negative finite value"},
    {ExtendedOperation::Compare,
     {0xbfff, 0x8000000000000001},
     {0xbfff, 0x8000000000000000},
     {0, 0},
     "a larger negative magnitude is below"},
    {ExtendedOperation::Compare,
     {0x3ffe, 0xcccccccccccccccd},
     {0x3ffe, 0xccccccccccccd000},
     {0, 0},
     "the phase step is below the double nearest 0.8"},
};

// Carries a row's fields over as they stand. The FromDouble and FromInteger rows need this: their
// A is a raw 64-bit pattern, and -0.0 as {0, 0x8000000000000000} has a zero exponent with the
// integer bit set, which is no canonical extended value.
SoftExtended Of(Bits b) { return SoftExtended::FromBits(b.High, b.Low); }

// Each row goes through every form available in the build. The checks are non-fatal, so one bad
// row doesn't hide the ones after it.
TEST(SoftExtended, HandWorkedCasesGiveTheirBits) {
    for (const Case& c : HandWorked) {
        // The fields swap places here to suit ExtendedOutcome. The expected traps are zero even
        // where a result is inexact, as in 1 / 3, or underflows, as in half the smallest denormal,
        // so neither may be reported as a trap. An operation that does trap belongs in Traps
        // below, not in the table.
        const ExtendedOutcome expected{c.Expected.Low, c.Expected.High, 0};
        const ExtendedOutcome portable = PortableOutcome(c.Operation, Of(c.A), Of(c.B));
        EXPECT_TRUE(SameOutcome(expected, portable))
            << c.Name << ": " << DescribeDifference(c.Operation, Of(c.A), Of(c.B), expected, portable);
        // The table itself, checked by the two other forms.
        const ExtendedOutcome mpfr = MpfrOutcome(c.Operation, Of(c.A), Of(c.B));
        // A failure here as well as above points to the row itself; a failure above alone points
        // to the integer form.
        EXPECT_TRUE(SameOutcome(expected, mpfr))
            << c.Name << " by MPFR: " << DescribeDifference(c.Operation, Of(c.A), Of(c.B), expected, mpfr);
#ifdef VARNOTEL_HAVE_X87
        const ExtendedOutcome native = NativeOutcome(c.Operation, Of(c.A), Of(c.B));
        EXPECT_TRUE(SameOutcome(expected, native))
            << c.Name << " by the x87 unit: " << DescribeDifference(c.Operation, Of(c.A), Of(c.B), expected, native);
#endif
    }
}

/// Runs `count` drawn operations of every kind against `reference`, reporting the first few differences.
template <typename Reference>
void ExpectAgreement(Reference reference, long count, std::uint64_t start, const char* referenceName) {
    // One generator serves all the kinds in turn, so what a later kind draws depends on everything
    // drawn before it. To replay a reported operation, run the whole loop again from the same
    // start; its number alone is not enough.
    std::mt19937_64 random(start);
    for (int k = 0; k < ExtendedOperationCount; ++k) {
        // This relies on the enumerators running from 0 without gaps. A new kind is drawn only
        // once ExtendedOperationCount is raised, and a count set too high would cast to a value
        // that names no operation.
        const auto operation = static_cast<ExtendedOperation>(k);
        // Counted afresh for each kind, so a kind that fails throughout stops after five reports
        // and the next still gets its turn. Such an early stop also shifts the operands drawn for
        // the later kinds.
        int reported = 0;
        for (long n = 0; n < count && reported < 5; ++n) {
            SoftExtended a, b;
            DrawOperands(operation, random, a, b);
            // The operands go by value to both forms, so neither can alter what the other sees.
            const ExtendedOutcome expected = reference(operation, a, b);
            const ExtendedOutcome actual = PortableOutcome(operation, a, b);
            if (!SameOutcome(expected, actual)) {
                ++reported;
                // The number printed counts within the current kind, from 0, not over the whole
                // run.
                ADD_FAILURE() << referenceName << ", start " << start << ", operation " << n << ": "
                              << DescribeDifference(operation, a, b, expected, actual);
            }
        }
    }
}

#ifdef VARNOTEL_HAVE_X87
// The count is per kind, so ten kinds make two million comparisons. The start differs from the
// MPFR test's, so the two tests don't simply repeat one stream of operands.
TEST(SoftExtended, DrawnOperandsAgreeWithTheX87Unit) { ExpectAgreement(NativeOutcome, 200000, 13, "x87"); }
#endif

// Where there is no x87 unit this is what checks the integer form by something other than itself.
TEST(SoftExtended, DrawnOperandsAgreeWithMpfr) { ExpectAgreement(MpfrOutcome, 20000, 17, "MPFR"); }

/// Each of these ends a run built with x87 traps; the integer form must end it the same way.
struct TrapCase {
    const char* Name;
    // A plain function pointer, which only a lambda without captures converts to. That is why the
    // operands below are at namespace scope rather than local to a test.
    void (*Run)();
};
// A volatile store counts as an observable effect, so a result written here can't be thrown away
// as unused along with the operation that made it.
volatile std::uint64_t Sink;
void Keep(SoftExtended x) { Sink = x.Significand; }
// Operands for the trap cases, which call the operators directly. PortableOutcome would not do
// there, since it records a trap instead of raising it.
const SoftExtended One = SoftExtended(1.0), Zero = SoftExtended(0.0);
// (2 - 2^-63) times 2^16383. Anything that rounds to a larger magnitude would need the exponent
// 0x7fff, which is kept for infinities and NaNs.
const SoftExtended Largest = SoftExtended::FromBits(0x7ffe, 0xffffffffffffffff);
const SoftExtended PlusInfinity = SoftExtended::FromBits(0x7fff, 0x8000000000000000);
// Built from its bits, because working one out, as by 0 / 0, would trap before the case began.
// DrawOperands never yields a NaN, so the drawn tests don't cover these operands.
const SoftExtended QuietNaN = SoftExtended::FromBits(0x7fff, 0xc000000000000000);

// Two rows turn on the last step. Doubling 1.0e308 stays well within the extended range, so only
// the cast to double overflows. 0x403d with a significand of all ones is (2 - 2^-63) times 2^62,
// or 2^63 - 0.5; the tie goes to the even 2^63, one more than INT64_MAX.
const TrapCase Traps[] = {
    {"root of -1", [] { Keep(Sqrt(-One)); }},
    {"0 / 0", [] { Keep(Zero / Zero); }},
    {"infinity - infinity", [] { Keep(PlusInfinity - PlusInfinity); }},
    {"0 * infinity", [] { Keep(Zero * PlusInfinity); }},
    {"a NaN operand", [] { Keep(QuietNaN + One); }},
    {"a NaN compared", [] { Sink = QuietNaN < One; }},
    {"a NaN double loaded", [] { Keep(SoftExtended(__builtin_nan(""))); }},
    {"1 / 0", [] { Keep(One / Zero); }},
    {"largest + largest", [] { Keep(Largest + Largest); }},
    {"largest * 2", [] { Keep(Largest * 2.0); }},
    {"a store beyond DBL_MAX",
     [] { Sink = static_cast<std::uint64_t>(static_cast<double>(SoftExtended(1.0e308) * 2.0) > 0); }},
    {"2^63 to an integer", [] { Sink = static_cast<std::uint64_t>(RoundToInt64(SoftExtended(0x1p63))); }},
    {"2^63 - 0.5 rounds to 2^63",
     [] { Sink = static_cast<std::uint64_t>(RoundToInt64(SoftExtended::FromBits(0x403d, 0xffffffffffffffff))); }},
    {"infinity to an integer", [] { Sink = static_cast<std::uint64_t>(RoundToInt64(PlusInfinity)); }},
};

// Each case runs in a child process, so the signal ends the child and the loop goes on to the
// next. A case that returns without trapping fails, as the child was not killed by SIGFPE.
TEST(SoftExtendedDeathTest, EveryTrapOfTheX87BuildEndsTheRunWithSigfpe) {
    // Set before the first death test, which reads it. Google Test restores its flags after each
    // test, so the next one sets it again.
    GTEST_FLAG_SET(death_test_style, VARNOTEL_DEATH_TEST_STYLE);
    for (const TrapCase& c : Traps) EXPECT_EXIT(c.Run(), testing::KilledBySignal(SIGFPE), "") << c.Name;
}

// A handler that returns would let the program carry on past the raised signal with a meaningless
// quotient. The division must end the process even then.
TEST(SoftExtendedDeathTest, AHandlerThatReturnsStillEndsTheRunWithSigfpe) {
    GTEST_FLAG_SET(death_test_style, VARNOTEL_DEATH_TEST_STYLE);
    // The block runs in the child, so the handler is never installed in the test process. _Exit(0)
    // is reached only if the division returns, and a normal exit is not a death by signal, so the
    // test then fails.
    EXPECT_EXIT(
        {
            std::signal(SIGFPE, [](int) {});
            Keep(One / Zero);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

TEST(SoftExtended, EdgesOfTheTrapsDoNotTrap) {
    // The largest values that stay in range, each one unit short of a trap above.
    EXPECT_EQ(RoundToInt64(SoftExtended::FromBits(0x403d, 0xfffffffffffffffe)), INT64_MAX);
    // The negative range reaches one further than the positive: this has the same magnitude as the
    // 2^63 that traps above. A range check on the magnitude alone would wrongly reject it.
    EXPECT_EQ(RoundToInt64(SoftExtended::FromBits(0xc03e, 0x8000000000000000)), INT64_MIN);
    // A double drops the low 11 bits of the significand. Here they are 0x3ff, just under the half
    // 0x400, so the value rounds down to DBL_MAX. With 0x400 it would be a tie, and the odd last
    // bit kept would send it up to 2^1024.
    EXPECT_EQ(static_cast<double>(SoftExtended::FromBits(0x43fe, 0xfffffffffffffbff)), 0x1.fffffffffffffp1023);
    // The last place of Largest is 2^16320, and the addend is just under 2^16319, half of that.
    // Exactly half would tie, round up from the odd significand and overflow.
    const SoftExtended sum = Largest + SoftExtended::FromBits(0x7fbd, 0xffffffffffffffff);
    // Both fields are checked, since a carry out of the significand would show up in the exponent
    // as 0x7fff.
    EXPECT_EQ(sum.SignExponent, 0x7ffe) << "largest + just under half its ulp";
    EXPECT_EQ(sum.Significand, 0xffffffffffffffff);
    // Only a finite value too large for a double overflows; an infinity converts exactly.
    EXPECT_EQ(static_cast<double>(PlusInfinity), __builtin_inf()) << "an infinity stores without a trap";
    // Dividing by infinity is exact and not an error, unlike dividing by zero. The comparison
    // takes +0 and -0 as equal, so the sign of the zero is not checked here.
    EXPECT_TRUE(SoftExtended(1.0) / PlusInfinity == Zero);
}

}  // namespace
