// libFuzzer entry: raw operand bits for one extended operation, done by the integer form, by MPFR and,
// where there is one, by the x87 unit; any difference aborts.
#include "extended_reference.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/// An operation byte and two operands of ten bytes each: significand, then sign and exponent.
constexpr std::size_t InputSize = 21;

SoftExtended Operand(const std::uint8_t* bytes) {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    return CanonicalFromBits(signExponent, significand);
}

void Check(ExtendedOperation operation, SoftExtended a, SoftExtended b, const ExtendedOutcome& expected,
           const char* by) {
    const ExtendedOutcome actual = PortableOutcome(operation, a, b);
    if (SameOutcome(expected, actual)) return;
    std::fprintf(stderr, "varnotel fuzz, against %s: %s\n", by,
                 DescribeDifference(operation, a, b, expected, actual).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < InputSize) return 0;
    const auto operation = static_cast<ExtendedOperation>(data[0] % ExtendedOperationCount);
    SoftExtended a = Operand(data + 1);
    const SoftExtended b = Operand(data + 11);
    if (operation == ExtendedOperation::FromDouble || operation == ExtendedOperation::FromInteger) {
        std::memcpy(&a.Significand, data + 1, 8);
        // A NaN double would be a signalling or quiet NaN to the x87 unit and invalid to the integer form.
        if (operation == ExtendedOperation::FromDouble && ((a.Significand >> 52) & 0x7FF) == 0x7FF)
            a.Significand &= ~((std::uint64_t{1} << 52) - 1);
    }
    Check(operation, a, b, MpfrOutcome(operation, a, b), "MPFR");
#ifdef VARNOTEL_HAVE_X87
    Check(operation, a, b, NativeOutcome(operation, a, b), "the x87 unit");
#endif
    return 0;
}
