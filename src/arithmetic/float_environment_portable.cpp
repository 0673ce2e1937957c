// The floating-point environment of a thread for the portable arithmetic, on any processor.
#include "arithmetic/float_environment.h"

#include <cfenv>

// The portable arithmetic raises SIGFPE itself wherever the x87 build traps. What is left to the
// processor is arithmetic on doubles, and none of it can raise invalid operation, division by zero or
// overflow, so a processor without traps (ARM64, WebAssembly) loses nothing:
// - every double the geometry holds is finite: it was stored from an extended value (a store beyond
//   DBL_MAX traps in the extended arithmetic) or converted from a 32-bit integer;
// - the geometry divides and takes roots only in the extended arithmetic; in double it compares,
//   takes absolute values, adds and subtracts: image coordinates (a lattice index of at most 4 and a
//   room coordinate, a 32-bit pointer pixel over the largest pixel), a cell plus a step of 1, 2 minus
//   a value in [1, 2), a value under 2^53 minus the period 2 (times its sign, 1 or -1), a dot's offset
//   plus the spacing of 8 while the offset is below a segment's finite length. Finite operands of
//   such sizes give no NaN and come nowhere near DBL_MAX;
// - the one place that multiplies values and converts to an integer in double, the dot placement,
//   does so only within the bounds its own comment proves safe (start and length within 2^20 pixels,
//   each direction component at most 2).
// Where the C library can still turn the traps on (glibc on x86-64) they are turned on, so a portable
// build's tests there would catch a double operation that this argument missed; elsewhere
// feenableexcept is absent or fails, and the argument stands alone.
void EstablishFloatingPointEnvironment() {
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
}

void MaskFloatingPointTraps() {
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
}
