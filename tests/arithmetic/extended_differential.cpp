// The long differential run: OPS operations of every kind (or of one) on drawn operands, the integer
// form against the x87 unit where there is one and against MPFR elsewhere; any difference fails.
//   varnotel_extended_differential OPS START [OPERATION]
#include "extended_reference.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OPS START [OPERATION]\n", argv[0]);
        return 2;
    }
    const long long count = std::strtoll(argv[1], nullptr, 10);
    const unsigned long long start = std::strtoull(argv[2], nullptr, 10);
#ifdef VARNOTEL_HAVE_X87
    const auto reference = NativeOutcome;
    const char* referenceName = "the x87 unit";
#else
    const auto reference = MpfrOutcome;
    const char* referenceName = "MPFR";
#endif
    long long differences = 0;
    for (int k = 0; k < ExtendedOperationCount; ++k) {
        const auto operation = static_cast<ExtendedOperation>(k);
        if (argc > 3 && std::strcmp(argv[3], OperationName(operation)) != 0) continue;
        // Each kind has a stream of its own, so that one kind's run can be repeated alone.
        std::mt19937_64 random(start * ExtendedOperationCount + static_cast<unsigned long long>(k));
        const auto began = std::chrono::steady_clock::now();
        long long differ = 0, trapped = 0;
        for (long long n = 0; n < count; ++n) {
            SoftExtended a, b;
            DrawOperands(operation, random, a, b);
            const ExtendedOutcome expected = reference(operation, a, b);
            const ExtendedOutcome actual = PortableOutcome(operation, a, b);
            trapped += expected.Traps != 0;
            if (!SameOutcome(expected, actual)) {
                if (++differ <= 10)
                    std::printf("difference: %s\n", DescribeDifference(operation, a, b, expected, actual).c_str());
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf("%-11s %lld operations against %s, %lld of them trapping, %lld differences, %.1f s\n",
                    OperationName(operation), count, referenceName, trapped, differ, seconds);
        std::fflush(stdout);
        differences += differ;
    }
    return differences == 0 ? 0 : 1;
}
